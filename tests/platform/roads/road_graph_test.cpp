// Road graph: welding, lanes, nearest node, A* routes and their failures.
#include "platform/roads/road_graph.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/roads/polyline.h"

namespace boleia {
namespace {

// Builds small road networks in memory and checks what the graph makes of them: points that
// coincide become one node, each direction of travel gets its own edge, and a route carries nodes,
// edges and lane points side by side. Most tests add roads from lists of points, pick the ends by
// position and read the RoadRoute that FindRoute fills in. Some reuse one RoadRoute for several
// queries, which also checks that nothing of the former answer survives.
RoadProfile Street() {
    return RoadProfile{1, 1, 3.5f, 0, 50};
}

// A square grid of two-way streets, `n` x `n` blocks of `block` metres, crossing at shared points.
RoadGraph Grid(int n, float block) {
    RoadGraph g;
    for (int i = 0; i <= n; ++i) {
        std::vector<Vector3> ew, ns;
        for (int k = 0; k <= n; ++k) {
            // Both roads compute a crossing from the same products, so their points match exactly:
            // with 100 m blocks, EW2 at k = 1 and NS1 at k = 2 both give (100, 0, 200).
            ew.push_back({k * block, 0, i * block});
            ns.push_back({i * block, 0, k * block});
        }
        g.AddRoad("EW" + std::to_string(i), ew, Street());
        g.AddRoad("NS" + std::to_string(i), ns, Street());
    }
    return g;
}

TEST(RoadGraph, CrossingStreetsShareTheirNodes) {
    RoadGraph g = Grid(3, 100);
    // 8 roads of 4 points give 32 points, but each crossing is named by two roads, which leaves 4
    // x 4 = 16 nodes.
    EXPECT_EQ(g.nodeCount(), 16);
    // 4 streets each way x 3 segments x 2 directions
    EXPECT_EQ(g.edgeCount(), 48);
    EXPECT_EQ(g.ReachableCount(0), 16);
}

TEST(RoadGraph, RouteTakesTheShortestWayAndFollowsTheKerbLane) {
    RoadGraph g = Grid(3, 100);
    RoadRoute route;
    int from = g.NearestNode({0, 0, 0}), to = g.NearestNode({300, 0, 200});
    ASSERT_EQ(g.FindRoute(from, to, route), RouteResult::Found);
    // Streets run only along X and Z, so the shortest way is 300 + 200 m. Several routes tie at
    // that length, so the test checks the length and the ends, not the exact nodes.
    EXPECT_NEAR(route.lengthM, 500, 1e-3);
    EXPECT_NEAR(route.LengthKm(), 50, 1e-3);  // 500 m at the map's scale of 100
    EXPECT_EQ(route.nodes.front(), from);
    EXPECT_EQ(route.nodes.back(), to);
    EXPECT_EQ(route.edges.size(), route.nodes.size() - 1);
    ASSERT_EQ(route.points.size(), route.nodes.size());
    // Each point sits 1.75 m (half a lane) to the right of travel on straight stretches.
    for (size_t k = 0; k + 1 < route.nodes.size(); ++k) {
        // Edge k leaves node k, and point k is measured from that node. The last point has no edge
        // leaving it, so the loop stops one short.
        const RoadEdge& e = g.edge(route.edges[k]);
        Vector3 a = g.node(e.from).position, b = g.node(e.to).position;
        Vector3 right = roads::RightOf(b - a);
        Vector3 start = route.points[k] - a;
        // Compares this stretch with the one before it: straight on gives a dot product of 1, a
        // right-angle turn gives 0. The first node has no stretch before it and is always checked.
        if (k > 0 && glm::dot(glm::normalize(b - a),
                              glm::normalize(a - g.node(route.nodes[k - 1]).position)) < 0.99f)
            continue;  // a corner: the point is on the bisector
        EXPECT_NEAR(glm::dot(start, right), 1.75f, 1e-3) << "point " << k;
    }
}

TEST(RoadGraph, CornerPointsStayOnTheRightOfBothStreets) {
    RoadGraph g;
    std::vector<Vector3> east{{0, 0, 0}, {100, 0, 0}}, north{{100, 0, 0}, {100, 0, 100}};
    g.AddRoad("east", east, Street());
    g.AddRoad("north", north, Street());
    RoadRoute route;
    ASSERT_EQ(g.FindRoute(g.NearestNode({0, 0, 0}), g.NearestNode({100, 0, 100}), route),
              RouteResult::Found);
    ASSERT_EQ(route.points.size(), 3u);
    // Heading east the kerb is south (-Z); heading north it is east (+X): the corner point
    // is 1.75 m from both centre lines.
    EXPECT_NEAR(route.points[1].x, 101.75f, 1e-3);
    EXPECT_NEAR(route.points[1].z, -1.75f, 1e-3);
}

TEST(RoadGraph, LaneOffsetsCountFromTheMedian) {
    RoadGraph g;
    std::vector<Vector3> pts{{0, 0, 0}, {0, 0, 100}};
    int two = g.AddRoad("highway", pts, RoadProfile{2, 2, 3.6f, 2.0f, 100});
    std::vector<Vector3> pts2{{50, 0, 0}, {50, 0, 100}};
    g.AddRoad("one-way", pts2, RoadProfile{2, 0, 3.6f, 0, 60});
    ASSERT_EQ(two, 0);
    ASSERT_EQ(g.edgeCount(), 3);
    // Half the median plus half a lane: 2.0 / 2 + 3.6 / 2 = 2.8. The next lane out adds a full
    // width, 6.4.
    EXPECT_NEAR(g.LaneOffset(0, 0), 2.8f, 1e-4);
    EXPECT_NEAR(g.LaneOffset(0, 1), 6.4f, 1e-4);
    EXPECT_NEAR(g.KerbLaneOffset(1), 6.4f, 1e-4);  // the other direction
    // Edges 0 and 1 are the highway's two directions, so the one-way road is edge 2. Its two lanes
    // span 7.2 m, which puts their centres at -1.8 and +1.8.
    EXPECT_NEAR(g.LaneOffset(2, 0), -1.8f, 1e-4);  // one-way lanes sit around the centre
    EXPECT_NEAR(g.KerbLaneOffset(2), 1.8f, 1e-4);
}

TEST(RoadGraph, PicksTheShorterOfTwoWays) {
    RoadGraph g;
    std::vector<Vector3> direct{{0, 0, 0}, {500, 0, 0}, {1000, 0, 0}};
    std::vector<Vector3> detour{{0, 0, 0}, {500, 0, 400}, {1000, 0, 0}};
    // The detour is about 1281 m against 1000 m and is added first, so taking the first road found
    // would fail the test.
    g.AddRoad("detour", detour, Street());
    g.AddRoad("direct", direct, Street());
    RoadRoute route;
    ASSERT_EQ(g.FindRoute({0, 0, 0}, {1000, 0, 0}, route), RouteResult::Found);
    EXPECT_NEAR(route.lengthM, 1000, 1e-3);
    for (int ei : route.edges) EXPECT_EQ(g.road(g.edge(ei).road).name, "direct");
}

TEST(RoadGraph, FailuresGiveAnEmptyRouteAndAResult) {
    RoadGraph g;
    std::vector<Vector3> a{{0, 0, 0}, {100, 0, 0}}, b{{500, 0, 0}, {600, 0, 0}};
    std::vector<Vector3> oneWay{{0, 0, 300}, {100, 0, 300}};
    g.AddRoad("a", a, Street());
    g.AddRoad("b", b, Street());
    g.AddRoad("one-way", oneWay, RoadProfile{1, 0, 3.5f, 0, 50});
    struct Case {
        Vector3 from, to;
        RouteResult expected;
    };
    const Case cases[] = {
        {{0, 0, 0}, {600, 0, 0}, RouteResult::NoPath},      // separate roads
        {{100, 0, 300}, {0, 0, 300}, RouteResult::NoPath},  // against a one-way road
        {{0, 0, 300}, {100, 0, 300}, RouteResult::Found},   // along it
    };
    RoadRoute route;
    for (const Case& c : cases) {
        EXPECT_EQ(g.FindRoute(c.from, c.to, route), c.expected);
        EXPECT_EQ(route.result, c.expected);
        if (c.expected != RouteResult::Found) {
            EXPECT_FALSE(route.found());
            EXPECT_TRUE(route.points.empty());
            EXPECT_TRUE(route.nodes.empty());
            EXPECT_EQ(route.lengthM, 0);
        }
    }
    // The two ids lie just outside the valid range, which runs from 0 to nodeCount() - 1.
    EXPECT_EQ(g.FindRoute(-1, 0, route), RouteResult::NoSuchNode);
    EXPECT_EQ(g.FindRoute(0, g.nodeCount(), route), RouteResult::NoSuchNode);
    EXPECT_STRNE(RouteResultText(RouteResult::NoPath), RouteResultText(RouteResult::Found));
    // Starting at the goal has its own result yet counts as found, with a single point and no
    // travel.
    EXPECT_EQ(g.FindRoute(0, 0, route), RouteResult::SameNode);
    EXPECT_TRUE(route.found());
    EXPECT_EQ(route.points.size(), 1u);
}

TEST(RoadGraph, ANewQueryReplacesTheRoute) {
    RoadGraph g = Grid(4, 100);
    RoadRoute route;
    ASSERT_EQ(g.FindRoute({0, 0, 0}, {400, 0, 400}, route), RouteResult::Found);
    ASSERT_GT(route.nodes.size(), 3u);
    // The first route has 9 nodes (800 m in 100 m steps), so anything left over from it would show
    // in these counts of 2.
    ASSERT_EQ(g.FindRoute({100, 0, 0}, {200, 0, 0}, route), RouteResult::Found);
    EXPECT_EQ(route.nodes.size(), 2u);
    EXPECT_EQ(route.points.size(), 2u);
    EXPECT_NEAR(route.lengthM, 100, 1e-3);
    ASSERT_EQ(g.FindRoute({100, 0, 0}, {-5000, 0, 0}, route), RouteResult::Found);
    EXPECT_EQ(route.toNode, g.NearestNode({0, 0, 0}));  // the nearest node to a far point
}

TEST(RoadGraph, NearestNodeMatchesABruteForceSearch) {
    RoadGraph g;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-3000, 3000);
    for (int r = 0; r < 40; ++r) {
        std::vector<Vector3> pts;
        for (int k = 0; k < 6; ++k) pts.push_back({coord(rng), coord(rng) * 0.01f, coord(rng)});
        g.AddRoad("r", pts, Street());
    }
    for (int q = 0; q < 200; ++q) {
        // Queries reach 4500 m out while the roads stop at 3000 m, so points well outside the
        // network are tried too.
        Vector3 p(coord(rng) * 1.5f, 0, coord(rng) * 1.5f);
        float bestD = INFINITY;
        for (int n = 0; n < g.nodeCount(); ++n)
            bestD = std::min(bestD, glm::length(g.node(n).position - p));
        int found = g.NearestNode(p);
        ASSERT_GE(found, 0);
        // Distances are compared instead of node ids, so two equally near nodes cannot fail the
        // test.
        EXPECT_NEAR(glm::length(g.node(found).position - p), bestD, 1e-3) << "query " << q;
        // The second argument limits the search radius; at half the best distance no node
        // qualifies.
        EXPECT_EQ(g.NearestNode(p, bestD * 0.5f), kNoRoadNode);
    }
    EXPECT_EQ(RoadGraph().NearestNode({0, 0, 0}), kNoRoadNode);
}

TEST(RoadGraph, RejectsRoadsWithoutTwoDistinctPoints) {
    RoadGraph g;
    std::vector<Vector3> one{{0, 0, 0}}, same{{5, 0, 5}, {5.1f, 0, 5}};
    EXPECT_EQ(g.AddRoad("one", one, Street()), -1);
    EXPECT_EQ(g.AddRoad("same", same, Street()), -1);  // welded into one node
    // A refused road must leave neither an edge nor a road entry behind.
    EXPECT_EQ(g.edgeCount(), 0);
    EXPECT_EQ(g.roadCount(), 0);
}

}  // namespace
}  // namespace boleia

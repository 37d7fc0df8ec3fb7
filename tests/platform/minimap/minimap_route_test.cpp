// The minimap route: found along connected roads, follows the moving start, found again when
// the start leaves it or the destination moves, drawn only while active and on the map layer.
#include "platform/minimap/minimap_route.h"

#include <gtest/gtest.h>

#include "platform/minimap/minimap_camera.h"
#include "platform/render/mesh.h"
#include "platform/roads/road_network.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// An east-west road with a branch north from its middle and a separate road far away.
std::shared_ptr<RoadGraph> TeeGraph() {
    auto g = std::make_shared<RoadGraph>();
    RoadProfile street{1, 1, 3.5f, 0, 60};
    std::vector<Vector3> main, branch, island;
    // Nine points 50 m apart, from x = 0 to x = 400.
    for (int i = 0; i <= 8; ++i) main.push_back({i * 50.f, 0, 0});
    // Starts at (200, 0, 0), which is also the fifth point of the main road; this shared position
    // is where the two roads connect. It ends at z = 300.
    for (int i = 0; i <= 6; ++i) branch.push_back({200, 0, i * 50.f});
    // Shares no point with the other roads, so no route can reach it.
    island = {{2000, 0, 2000}, {2100, 0, 2000}};
    g->AddRoad("Main", main, street);
    g->AddRoad("Branch", branch, street);
    g->AddRoad("Island", island, street);
    return g;
}

class MiniMapRouteTest : public ::testing::Test {
protected:
    // The start is by the west end of the main road and the target by the north end of the branch,
    // each a few metres off the centre line, so the route has to snap both to nodes. The route
    // begins without points; each test sets them.
    MiniMapRouteTest() {
        World& w = tw.world();
        graph = TeeGraph();
        w.CreateObject("Map")->AddComponent<RoadNetwork>()->graph = graph;
        from = &w.CreateObject("Truck")->transform();
        to = &w.CreateObject("Target")->transform();
        from->SetPosition({5, 0, -2});
        to->SetPosition({203, 0, 300});
        route = w.CreateObject("Route")->AddComponent<MiniMapRoute>();
        tw.Step();
    }
    test::TestWorld tw;
    std::shared_ptr<RoadGraph> graph;
    // Both point to transforms of objects the world owns, so they are no longer valid once that
    // object is destroyed.
    Transform* from = nullptr;
    Transform* to = nullptr;
    MiniMapRoute* route = nullptr;
};

TEST_F(MiniMapRouteTest, FollowsConnectedRoadsFromTheNearestNodes) {
    route->SetPoints(from, to);
    // The search is done within `SetPoints`: the route is there without a step in between.
    ASSERT_TRUE(route->hasRoute());
    const RoadRoute& r = route->route();
    EXPECT_EQ(r.fromNode, graph->NearestNode(from->position()));
    EXPECT_EQ(r.toNode, graph->NearestNode(to->position()));
    // A path of n nodes has n - 1 edges, and edge i must lead from node i to node i + 1, in the
    // direction of travel.
    ASSERT_EQ(r.edges.size() + 1, r.nodes.size());
    for (size_t i = 0; i < r.edges.size(); ++i) {
        EXPECT_EQ(graph->edge(r.edges[i]).from, r.nodes[i]);
        EXPECT_EQ(graph->edge(r.edges[i]).to, r.nodes[i + 1]);
    }
    // 200 m east then 300 m north, on the kerb lane.
    EXPECT_NEAR(r.lengthM, 500, 1);
    for (const Vector3& p : r.points) {
        // The 4 m margin leaves room for the lane's offset from the centre line, and x <= 205
        // rejects a line that runs on past the junction at x = 200.
        bool onMain = std::abs(p.z) < 4 && p.x <= 205;
        bool onBranch = std::abs(p.x - 200) < 4;
        EXPECT_TRUE(onMain || onBranch) << p.x << "," << p.z;
    }
    EXPECT_EQ(route->queryCount(), 1);
}

TEST_F(MiniMapRouteTest, DrawsOnTheMiniMapLayerOnlyWhileActive) {
    route->SetPoints(from, to);
    tw.Step();
    Transform* line = route->transform().Find("Line");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->gameObject().layer, kMiniMapLayer);
    ASSERT_NE(route->lineMesh(), nullptr);
    EXPECT_GT(route->lineMesh()->triangleCount(), 0);
    route->gameObject().SetActive(false);
    // Hiding takes effect at once, with no step, because the line is a child of the route's
    // object.
    EXPECT_FALSE(line->gameObject().activeInHierarchy());
    route->gameObject().SetActive(true);
    tw.Step();
    EXPECT_TRUE(line->gameObject().activeInHierarchy());
    route->ClearPoints();
    EXPECT_EQ(route->lineMesh(), nullptr);
    EXPECT_FALSE(route->hasRoute());
}

TEST_F(MiniMapRouteTest, FollowsTheMovingStartWithoutSearchingAgain) {
    route->SetPoints(from, to);
    float before = route->RemainingLengthM();
    int progressBefore = route->progressIndex();
    from->SetPosition({160, 0, -2});
    tw.Step();
    EXPECT_GT(route->progressIndex(), progressBefore);
    // The start moved from x = 5 to x = 160, so 155 m of the route lie behind it and about 345 m
    // remain.
    EXPECT_NEAR(route->RemainingLengthM(), before - 155, 5);
    from->SetPosition({198, 0, 120});
    tw.Step();
    // Now on the branch at z = 120, with 300 - 120 = 180 m to go.
    EXPECT_NEAR(route->RemainingLengthM(), 180, 6);
    // Still the search made by `SetPoints`: both moves only advanced along the stored points.
    EXPECT_EQ(route->queryCount(), 1);
}

TEST_F(MiniMapRouteTest, SearchesAgainWhenTheStartLeavesOrTheDestinationMoves) {
    route->SetPoints(from, to);
    from->SetPosition({400, 0, 2});  // a wrong turn: past the branch, 200 m off the route
    tw.Step();
    EXPECT_EQ(route->queryCount(), 2);
    EXPECT_EQ(route->route().fromNode, graph->NearestNode(from->position()));
    // From the east end at x = 400 it is 200 m back west to the junction and 300 m north, so the
    // new route is as long as the first; the start node above tells them apart.
    EXPECT_NEAR(route->route().lengthM, 500, 1);

    to->SetPosition({203, 0, 150});
    tw.Step();
    EXPECT_EQ(route->queryCount(), 3);
    // The same 200 m west, then only 150 m north to the moved destination.
    EXPECT_NEAR(route->route().lengthM, 350, 1);
    tw.Step(3);  // nothing moved: no more searches
    EXPECT_EQ(route->queryCount(), 3);
}

TEST_F(MiniMapRouteTest, NoRouteBetweenUnconnectedRoadsOrWithoutAStart) {
    // Midway between the island's two ends, so whichever node counts as nearest, it is on the
    // unconnected road.
    to->SetPosition({2050, 0, 2000});
    route->SetPoints(from, to);
    EXPECT_FALSE(route->hasRoute());
    EXPECT_EQ(route->route().result, RouteResult::NoPath);
    EXPECT_EQ(route->lineMesh(), nullptr);

    // A null start is accepted: it leaves no route, and asking for the remaining points gives 0.
    route->SetPoints(nullptr, to);
    EXPECT_FALSE(route->hasRoute());
    std::vector<Vector3> pts;
    EXPECT_EQ(route->RemainingPoints(pts), 0);
}

TEST_F(MiniMapRouteTest, AStartThatIsDestroyedEndsTheRoute) {
    route->SetPoints(from, to);
    ASSERT_TRUE(route->hasRoute());
    // The route is not told that its start is going, so it has to notice by itself in the steps
    // that follow and drop both the route and its mesh.
    tw.world().Destroy(&from->gameObject());
    tw.Step(2);
    EXPECT_FALSE(route->hasRoute());
    EXPECT_EQ(route->lineMesh(), nullptr);
}

}  // namespace
}  // namespace boleia

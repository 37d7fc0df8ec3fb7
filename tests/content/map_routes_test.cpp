// The map's road graph: everything connects, routes between cities come close to the real
// road distances, follow their highways, and the signs' kilometres agree with the roads.
#include <gtest/gtest.h>

#include "content/map/MapData.h"
#include "content/map/MapLayout.h"
#include "platform/roads/polyline.h"

namespace boleia::content {
namespace {

// Builds the layout and the road graph once for the suite, then checks them against real distances
// and against each other. The set-up goes in a fixed order, as the layout is made from the data
// and the graph from the layout. CityNode gives the graph node nearest a city's centre and RouteKm
// measures a route between two such nodes at the layout's scale. Other tests walk a route's points
// or read the layout's highways, signs and depots directly.
class MapRoutes : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto data = LoadDefaultMapData();
        ASSERT_TRUE(data);
        data_ = new MapData(std::move(*data));
        layout_ = new MapLayout;
        std::string error;
        ASSERT_TRUE(BuildMapLayout(*data_, *layout_, error)) << error;
        graph_ = new std::shared_ptr<RoadGraph>(BuildRoadGraph(*layout_));
    }
    static void TearDownTestSuite() {
        delete graph_;
        delete layout_;
        delete data_;
    }
    const RoadGraph& graph() const { return **graph_; }
    const MapLayout& layout() const { return *layout_; }
    // An unknown id is recorded as a failure and gives kNoRoadNode instead of dereferencing null.
    // EXPECT is used because gtest's ASSERT macros cannot return from a function that has a
    // result.
    int CityNode(const std::string& id) const {
        const CityLayout* c = layout().FindCity(id);
        EXPECT_NE(c, nullptr) << id;
        return c ? graph().NearestNode(c->center) : kNoRoadNode;
    }
    float RouteKm(const std::string& from, const std::string& to) const {
        RoadRoute route;
        EXPECT_EQ(graph().FindRoute(CityNode(from), CityNode(to), route), RouteResult::Found)
            << from << " " << to;
        return route.LengthKm(layout().kmScale);
    }

    static inline MapData* data_ = nullptr;
    static inline MapLayout* layout_ = nullptr;
    // A pointer to a shared_ptr, so that teardown can drop this reference at a set moment rather
    // than at program exit; graph() therefore dereferences twice.
    static inline std::shared_ptr<RoadGraph>* graph_ = nullptr;
};

TEST_F(MapRoutes, EveryRoadNodeReachesEveryOther) {
    ASSERT_GT(graph().nodeCount(), 1000);
    // Roads have a direction, so reaching every node from one start would not show that the others
    // lead back. The first, middle and last node serve as samples: with 2000 nodes, 0, 1000 and
    // 1999.
    for (int start : {0, graph().nodeCount() / 2, graph().nodeCount() - 1})
        EXPECT_EQ(graph().ReachableCount(start), graph().nodeCount()) << "from node " << start;
    // Each highway's ends are welded to its cities' streets.
    for (const HighwayLayout& h : layout().highways)
        for (const Vector3& end : {h.centre.front(), h.centre.back()}) {
            int n = graph().NearestNode(end);
            ASSERT_NE(n, kNoRoadNode);
            EXPECT_GE(graph().node(n).outgoing.size(), 3u) << h.id;  // street both ways + highway
        }
}

TEST_F(MapRoutes, DistancesBetweenCitiesAreCloseToTheRealOnes) {
    struct Case {
        const char* from;
        const char* to;
        float realKm;
    };
    const Case cases[] = {
        {"sao_paulo", "campinas", 95},        {"sao_paulo", "santos", 72},
        {"sao_paulo", "rio_de_janeiro", 430}, {"sao_paulo", "belo_horizonte", 585},
        {"sao_paulo", "curitiba", 410},       {"sao_paulo", "sorocaba", 92},
        {"campinas", "ribeirao_preto", 220},  {"ribeirao_preto", "uberlandia", 290},
        {"uberlandia", "goiania", 330},       {"belo_horizonte", "rio_de_janeiro", 440},
    };
    for (const Case& c : cases) {
        float km = RouteKm(c.from, c.to);
        // The tolerance grows with the distance: 95 km accepts about 83.6 to 106.4, and 430 km
        // about 378 to 482.
        EXPECT_NEAR(km, c.realKm, c.realKm * 0.12f) << c.from << " -> " << c.to;
        EXPECT_NEAR(RouteKm(c.to, c.from), km, 2) << "both ways";
    }
}

TEST_F(MapRoutes, SaoPauloToRioFollowsTheDutraOnTheRightLane) {
    const HighwayLayout* dutra = layout().FindHighway("dutra");
    ASSERT_NE(dutra, nullptr);
    RoadRoute route;
    ASSERT_EQ(graph().FindRoute(CityNode("sao_paulo"), CityNode("rio_de_janeiro"), route),
              RouteResult::Found);
    // From the centre line, half the median and one and a half lanes lead to the middle of the
    // second lane. With a median of 2 m and lanes of 3.5 m that would be 1 + 5.25 = 6.25 m.
    const float laneOffset = dutra->profile.median / 2 + dutra->profile.laneWidth * 1.5f;
    int onHighway = 0;
    for (const Vector3& p : route.points) {
        // Points inside a city's rectangle, widened by 10 m, are left out, because there the route
        // runs on streets and not at the highway's lane offset.
        bool inCity = false;
        for (const CityLayout& c : layout().cities)
            inCity |= std::abs(p.x - c.center.x) <= c.halfWidth + 10 &&
                      std::abs(p.z - c.center.z) <= c.halfDepth + 10;
        if (inCity) continue;
        ++onHighway;
        // Off-centre by the kerb lane's offset (to the right, the south-east side going to Rio).
        float d = roads::HorizontalDistanceToPolyline(dutra->centre, p);
        EXPECT_NEAR(d, laneOffset, 0.6f);
    }
    // Makes sure the loop above measured something and that the route keeps to the highway for
    // nearly its whole length: 500 centre points ask for at least 491 route points outside the
    // cities.
    EXPECT_GT(onHighway, int(dutra->centre.size()) - 10);
    // Driving on the right: each point lies right of the direction of travel.
    for (size_t k = 1; k + 1 < route.points.size(); k += 25) {
        const Vector3 a = graph().node(route.nodes[k]).position,
                      b = graph().node(route.nodes[k + 1]).position;
        EXPECT_GT(glm::dot(route.points[k] - a, roads::RightOf(b - a)), 1.f) << k;
    }
}

TEST_F(MapRoutes, SignsShowTheRoadDistances) {
    ASSERT_GE(layout().signs.size(), layout().highways.size() * 2);
    for (const SignPlacement& s : layout().signs) {
        int at = graph().NearestNode(s.position);
        ASSERT_NE(at, kNoRoadNode);
        for (const SignLine& line : s.lines) {
            std::string cityId;
            // Sign lines carry the city's display name while routes need its id, so the name is
            // looked up first.
            for (const CityLayout& c : layout().cities)
                if (c.name == line.city) cityId = c.id;
            ASSERT_FALSE(cityId.empty()) << line.city;
            RoadRoute route;
            ASSERT_EQ(graph().FindRoute(at, CityNode(cityId), route), RouteResult::Found);
            // The sign counts the way it points; the graph may know a shorter one.
            EXPECT_LE(route.LengthKm(), float(line.km) + 3) << s.highway << " " << line.city;
            // Comparing addresses picks out the first line, which works because the loop variable
            // is a reference. For a sign reading 100 km, the first line's route must measure 97 to
            // 103, while later lines just need 103 or less.
            if (&line == &s.lines.front()) {
                EXPECT_NEAR(route.LengthKm(), float(line.km), 3) << s.highway << " " << line.city;
            }
        }
        EXPECT_NE(s.texts.front().find(" km"), std::string::npos);
    }
}

TEST_F(MapRoutes, HighwaysHaveGentleGradesAndDriveableCurves) {
    for (const HighwayLayout& h : layout().highways) {
        const auto& c = h.centre;
        float maxGrade = 0, minRadius = INFINITY;
        for (size_t i = 0; i + 1 < c.size(); ++i) {
            float run = glm::length(Vector2(c[i + 1].x - c[i].x, c[i + 1].z - c[i].z));
            // Grade is rise over level run: 0.6 m over 20 m is 0.03. Very short segments are
            // skipped, as dividing by a tiny run would turn a small height step into a steep
            // grade.
            if (run > 0.5f) maxGrade = std::max(maxGrade, std::abs(c[i + 1].y - c[i].y) / run);
        }
        // Adding 3 to i, rather than taking 3 from the unsigned size, keeps a list of fewer than
        // three points from wrapping round to a huge limit.
        for (size_t i = 3; i + 3 < c.size(); ++i) {
            Vector2 p(c[i - 3].x, c[i - 3].z), q(c[i].x, c[i].z), r(c[i + 3].x, c[i + 3].z);
            // Radius of the circle through three points, the product of the sides over four times
            // the area: sides 3, 4 and 5 have area 6 and give 60 / 24 = 2.5. Points three steps
            // apart smooth out small kinks. On a straight the area is near zero and the radius has
            // no bound, so such triples are skipped; a highway without a bend keeps INFINITY and
            // passes.
            float area = std::abs((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x)) / 2;
            if (area > 1e-3f)
                minRadius = std::min(minRadius, glm::length(q - p) * glm::length(r - q) *
                                                    glm::length(r - p) / (4 * area));
        }
        EXPECT_LT(maxGrade, 0.06f) << h.id;
        EXPECT_GT(minRadius, 30.f) << h.id;
    }
}

TEST_F(MapRoutes, DepotsStandOnStreets) {
    ASSERT_GE(layout().depots.size(), 2 * layout().cities.size());
    for (const DepotPlacement& d : layout().depots) {
        const CityLayout* c = layout().FindCity(d.city);
        ASSERT_NE(c, nullptr);
        float best = INFINITY;
        // Measures against the streets of the depot's own city and keeps the nearest; a city
        // without streets leaves INFINITY, which fails the check below.
        for (const auto& s : c->streets)
            best = std::min(best, roads::HorizontalDistanceToPolyline(s, d.position));
        EXPECT_LT(best, 0.5f) << d.id;
        EXPECT_NE(graph().NearestNode(d.position, 40), kNoRoadNode) << d.id;
    }
}

}  // namespace
}  // namespace boleia::content

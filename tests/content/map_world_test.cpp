// The map in a world: chunked static colliders that things rest on at the data's heights,
// geometry left for the renderer, signs, depots and the road network.
#include "content/map/MapBuilder.h"

#include <gtest/gtest.h>

#include "content/map/MapGeometry.h"
#include "content/map/MapLayout.h"
#include "jobs/DepotSite.h"
#include "platform/physics/physics.h"
#include "platform/roads/polyline.h"
#include "platform/roads/road_network.h"
#include "road/Pedagio.h"
#include "road/RoadChunkGeometry.h"
#include "road/RoadSign.h"
#include "support/test_world.h"

namespace boleia::content {
namespace {

class MapWorld : public ::testing::Test {
protected:
    test::TestWorld tw{0.02f};
    MapData data;
    MapLayout layout;
    void SetUp() override {
        auto loaded = LoadDefaultMapData();
        ASSERT_TRUE(loaded);
        data = *loaded;
        std::string error;
        ASSERT_TRUE(BuildMapLayout(data, layout, error)) << error;
        BuildMapWorld(tw.world());
        tw.Step();
    }
    // Surface height straight below (x, z), from above the map.
    float SurfaceY(float x, float z) {
        RaycastHit hit;
        // Trigger zones (speed cameras, toll lanes) are not surfaces.
        EXPECT_TRUE(Physics::Raycast({x, 500, z}, {0, -1, 0}, hit, 1000, kDefaultRaycastLayers,
                                     QueryTriggerInteraction::Ignore))
            << x << "," << z;
        return hit.point.y;
    }
};

TEST_F(MapWorld, BuildsChunkedCollidersWithGeometryForTheRenderer) {
    GameObject* root = tw.world().Find(kMapRootName);
    ASSERT_NE(root, nullptr);
    auto* network = root->GetComponent<RoadNetwork>();
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(RoadNetwork::FindIn(tw.world()), network);
    EXPECT_GT(network->nodeCount(), 1000);
    EXPECT_EQ(network->kmScale, 100);

    auto chunks = root->GetComponentsInChildren<RoadChunkGeometry>();
    int highway = 0, terrain = 0, city = 0;
    for (RoadChunkGeometry* g : chunks) {
        GameObject& go = g->gameObject();
        ASSERT_NE(go.transform().Find("Visual"), nullptr) << go.name;
        EXPECT_FALSE(g->indices.empty()) << go.name;
        EXPECT_EQ(g->vertices.size(), g->colors.size());
        EXPECT_EQ(g->vertices.size(), g->normals.size());
        for (uint32_t i : g->indices) ASSERT_LT(i, g->vertices.size());
        for (uint32_t i : g->markingIndices) ASSERT_LT(i, g->markingVertices.size());
        if (g->kind == "highway") {
            ++highway;
            auto* mesh = go.GetComponent<MeshCollider>();
            ASSERT_NE(mesh, nullptr);
            EXPECT_LE(mesh->vertices.size(),
                      size_t(4 * (kHighwayChunkSamples + 1)));  // one chunk, not the road
            EXPECT_FALSE(g->markingIndices.empty());            // lane lines
        }
        if (g->kind == "terrain") {
            ++terrain;
            EXPECT_NE(go.GetComponent<MeshCollider>(), nullptr);
        }
        if (g->kind == "city") {
            ++city;
            EXPECT_NE(go.GetComponent<BoxCollider>(), nullptr);
        }
    }
    EXPECT_GT(highway, 100);
    EXPECT_GT(terrain, 20);
    EXPECT_EQ(city, int(layout.cities.size()));

    auto signs = root->GetComponentsInChildren<RoadSign>();
    EXPECT_EQ(signs.size(), layout.signs.size());
    auto depots = root->GetComponentsInChildren<DepotSite>();
    EXPECT_EQ(depots.size(), layout.depots.size());
    EXPECT_NE(tw.world().Find("Map/Depots/sao_paulo_1"), nullptr);
}

TEST_F(MapWorld, SurfaceFollowsTheGradesOfTheData) {
    const HighwayData* dutra = data.FindHighway("dutra");
    ASSERT_NE(dutra, nullptr);
    const HighwayLayout* h = layout.FindHighway("dutra");
    ASSERT_NE(h, nullptr);
    // Within 130 m of a city the highway levels out onto the city's plate instead.
    auto nearCity = [&](const Vector3& p) {
        for (const Vector3& end : {h->centre.front(), h->centre.back()})
            if (glm::length(Vector2(p.x - end.x, p.z - end.z)) < 130) return true;
        return false;
    };
    for (size_t i = 0; i < dutra->points.size(); ++i) {
        const Vector3& p = dutra->points[i];
        if (nearCity(p) || (i > 0 && nearCity(dutra->points[i - 1]))) continue;
        EXPECT_NEAR(SurfaceY(p.x, p.z), p.y, 0.05f) << "control point " << i;
        if (i > 0) {
            const Vector3& q = dutra->points[i - 1];
            float run = glm::length(Vector2(p.x - q.x, p.z - q.z));
            float dataGrade = (p.y - q.y) / run;
            float surfaceGrade = (SurfaceY(p.x, p.z) - SurfaceY(q.x, q.z)) / run;
            EXPECT_NEAR(surfaceGrade, dataGrade, 0.001f) << "between " << i - 1 << " and " << i;
        }
    }
    // The road is flat across its width, and the terrain lies below it beyond the embankment.
    const Vector3 mid = h->centre[h->centre.size() / 2];
    const Vector3 dir = h->centre[h->centre.size() / 2 + 1] - mid;
    const Vector3 side = glm::normalize(Vector3(dir.z, 0, -dir.x));
    for (float off : {-8.f, -3.f, 3.f, 8.f}) {
        Vector3 p = mid + side * off;
        EXPECT_NEAR(SurfaceY(p.x, p.z), mid.y, 0.05f) << off;
    }
    Vector3 far = mid + side * 60.f;
    EXPECT_LT(SurfaceY(far.x, far.z), mid.y - 1.f);
}

TEST_F(MapWorld, NothingCoversTheRoadsOrTheCities) {
    // Seen from above, the first surface along every highway is the road itself (where a
    // highway meets a city plate the two differ by a few centimetres at most).
    // Toll plazas stand across their highways on purpose (booths, barriers, the roof).
    std::vector<Vector3> plazas;
    for (const Pedagio* plaza : tw.world().FindObjectsOfType<Pedagio>(true))
        plazas.push_back(plaza->transform().position());
    auto atPlaza = [&](const Vector3& p) {
        for (const Vector3& q : plazas)
            if (glm::length(Vector2(p.x - q.x, p.z - q.z)) < 40) return true;
        return false;
    };
    for (const HighwayLayout& h : layout.highways)
        for (size_t i = 0; i < h.centre.size(); i += 7) {
            const Vector3& p = h.centre[i];
            if (atPlaza(p)) continue;
            bool atPlate =
                glm::length(p - h.centre.front()) < 20 || glm::length(p - h.centre.back()) < 20;
            ASSERT_NEAR(SurfaceY(p.x, p.z), p.y, atPlate ? 0.1f : 0.03f) << h.id << " point " << i;
        }
    for (const CityLayout& c : layout.cities)
        EXPECT_NEAR(SurfaceY(c.center.x + 13, c.center.z - 9), c.center.y, 0.01f) << c.id;
}

TEST_F(MapWorld, EveryHighwayMeetsItsCityPlatesWithoutAStep) {
    // Across the plate's edge, from the city's pavement onto the highway, the surface under
    // the right lane rises or falls by no more than a gentle grade does in half a metre.
    for (const HighwayLayout& h : layout.highways)
        for (bool fromStart : {true, false}) {
            std::vector<Vector3> outward = h.centre;
            if (!fromStart) std::reverse(outward.begin(), outward.end());
            const float edge = layout.CityPlateMarginM();
            float last = NAN;
            for (float s = edge - 4; s <= edge + 4; s += 0.5f) {
                roads::PolylineSample at = roads::PointAtDistance(outward, s);
                Vector3 p = at.point + roads::RightOf(at.tangent) * 2.f;
                float y = SurfaceY(p.x, p.z);
                if (!std::isnan(last)) {
                    ASSERT_NEAR(y, last, 0.03f)
                        << h.id << (fromStart ? " leaving " : " entering ")
                        << (fromStart ? h.fromCity : h.toCity) << " at " << s << " m";
                }
                last = y;
            }
        }
}

TEST_F(MapWorld, ABoxDroppedOnTheRoadAndABallInTheCityComeToRest) {
    const HighwayLayout* h = layout.FindHighway("fernao_dias");
    const Vector3 road = h->centre[h->centre.size() / 3];
    GameObject* box = tw.world().CreateObject("Crate");
    box->transform().SetPosition(road + Vector3(2, 3, 0));
    box->AddComponent<BoxCollider>()->size = Vector3(1);
    auto* boxBody = box->AddComponent<Rigidbody>();
    boxBody->mass = 200;

    const CityLayout* c = layout.FindCity("campinas");
    GameObject* ball = tw.world().CreateObject("Ball");
    ball->transform().SetPosition(c->center + Vector3(3, 2, 7));
    ball->AddComponent<SphereCollider>()->radius = 0.5f;
    auto* ballBody = ball->AddComponent<Rigidbody>();
    ballBody->mass = 5;
    ballBody->angularDrag = 2;

    tw.StepSeconds(4);
    EXPECT_NEAR(box->transform().position().y, road.y + 0.5f, 0.08f);
    EXPECT_LT(boxBody->speed(), 0.05f);
    EXPECT_NEAR(ball->transform().position().y, c->center.y + 0.5f, 0.05f);
    EXPECT_LT(ballBody->velocity().y, 0.05f);
}

TEST(MapWorldErrors, BadDataBuildsNothingAndSaysWhy) {
    test::TestWorld tw;
    auto data = LoadDefaultMapData();
    ASSERT_TRUE(data);
    data->signs[0].at = -5;
    std::string error;
    EXPECT_FALSE(BuildMapWorld(tw.world(), *data, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(tw.world().Find(kMapRootName), nullptr);
}

}  // namespace
}  // namespace boleia::content

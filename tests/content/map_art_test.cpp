// The map's art: generated surface textures with grain that tile without a seam, drawn on the
// ground for real; facades on the buildings, a warehouse with its dock behind every depot
// yard, guard rails beside the highways. The PNGs stay in the build folder for a look.
#include <gtest/gtest.h>

#include <cmath>

#include "content/map/BuildingMeshes.h"
#include "content/map/DepotYards.h"
#include "content/map/MapBuilder.h"
#include "content/map/MapTextures.h"
#include "content/map/MapVisuals.h"
#include "jobs/DepotYard.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_test_window.h"
#include "platform/render/renderer3d.h"
#include "platform/render/scene3d.h"
#include "platform/roads/road_network.h"
#include "support/test_world.h"

namespace boleia::content {
namespace {

using namespace render::testing_support;

// Measures the map's textures as pixels, and its buildings, warehouses and rails as objects. Luma
// turns a pixel into one brightness and Spread reduces a list of them to one number, which the
// texture tests hold against thresholds. The MapArt tests share one world, built and stepped once
// for the suite, and look up its objects below the map root. The last test needs no world: it lays
// out the depot yards from the map data and compares their rectangles.
float Luma(const render::Image& im, int x, int y) {
    const uint8_t* p = &im.rgba[(size_t(y) * size_t(im.width) + size_t(x)) * 4];
    return 0.3f * p[0] + 0.59f * p[1] + 0.11f * p[2];
}

// Standard deviation, from the mean of the squares less the square of the mean: 2 and 4 give 10 -
// 9, so 1. For an even picture rounding can push that difference just below zero, and the clamp
// keeps the square root from returning NaN.
float Spread(const std::vector<float>& v) {
    double sum = 0, sq = 0;
    for (float x : v) sum += x, sq += double(x) * x;
    const double mean = sum / double(v.size());
    return float(std::sqrt(std::max(0.0, sq / double(v.size()) - mean * mean)));
}

TEST(MapTextures, EverySurfaceHasGrainAndTheGroundTilesWithoutASeam) {
    const MapSurface ground[] = {MapSurface::Asphalt, MapSurface::Kerb, MapSurface::Grass,
                                 MapSurface::Dirt, MapSurface::Paving};
    for (int s = 1; s < kMapSurfaceCount; ++s) {
        const auto surface = MapSurface(s);
        render::Image im = MakeMapSurfaceImage(surface, 128);
        ASSERT_TRUE(im.Valid());
        std::vector<float> luma;
        for (int y = 0; y < im.height; ++y)
            for (int x = 0; x < im.width; ++x) luma.push_back(Luma(im, x, y));
        EXPECT_GT(Spread(luma), 4) << "surface " << s << " is flat";
        EXPECT_EQ(im.rgba, MakeMapSurfaceImage(surface, 128).rgba) << "the same every run";
        // The grain and repeatability checks above hold for facades and the like too; a surface
        // outside the ground list leaves the loop here, before the seam check.
        if (std::find(std::begin(ground), std::end(ground), surface) == std::end(ground)) continue;
        // Across the wrap (last column to first) no bigger a step than between neighbours.
        double wrap = 0, inside = 0;
        for (int y = 0; y < im.height; ++y) {
            wrap += std::abs(Luma(im, im.width - 1, y) - Luma(im, 0, y));
            inside += std::abs(Luma(im, im.width / 2, y) - Luma(im, im.width / 2 + 1, y));
        }
        // Both sums run over the same rows, so this is a limit per row: neighbours that differ by
        // 3 on average allow 3 * 2.5 + 2 = 9.5 across the wrap. The fixed 2 keeps a very smooth
        // texture, with almost no step inside, from failing on a tiny one at its edge.
        EXPECT_LT(wrap, inside * 2.5 + 2 * im.height) << "surface " << s << " shows a seam";
    }
    EXPECT_EQ(MapSurfaceTexture(MapSurface::Plain), nullptr);
    // Two requests must give the same texture, so materials that share a surface can be compared
    // by it, as the building test below does.
    EXPECT_EQ(MapSurfaceTexture(MapSurface::Grass), MapSurfaceTexture(MapSurface::Grass));
}

TEST(MapTextures, TexturedGroundDrawsWithGrainWherePlainGroundIsEven) {
    BOLEIA_OPEN_TEST_WINDOW(window, 320, 240);
    World world;
    Renderer3D::Attach(world, window.get());
    AddSun(world, {60, 20, 0}, 1.1f);
    AddCamera(world, {0, 6, -2})->transform().LookAt({0, 0, 6});
    MapPalette palette;
    const Color asphalt{0.5f, 0.5f, 0.52f, 1};
    // The box is 0.1 m thick and centred at -0.05, which puts its top face at height 0.
    GameObject* go = AddBox(world, "Chao", {0, -0.05f, 6}, palette.Lit(asphalt), {12, 0.1f, 12});
    // World-metre UVs, as the map's chunks have.
    auto mesh = MeshBuilder::Box({12, 0.1f, 12});
    std::vector<Vector2> uv;
    for (const Vector3& v : mesh->vertices()) uv.push_back(Vector2(v.x, v.z) / kGroundTileM);
    mesh->SetUV(std::move(uv));
    // Swapped in before the first picture, so that both pictures show the same geometry and differ
    // by the material alone.
    go->GetComponent<MeshFilter>()->mesh = mesh;
    // Takes the same window of 200 by 80 pixels from either picture, 16,000 values, so the two
    // spreads compare like with like.
    auto lumas = [&](const render::Image& im) {
        std::vector<float> out;
        for (int y = 140; y < 220; ++y)
            for (int x = 60; x < 260; ++x) out.push_back(Luma(im, x, y));
        return out;
    };
    std::vector<float> plain = lumas(FrameAndCapture(world, 320, 240));
    go->GetComponent<MeshRenderer>()->sharedMaterials = {
        palette.Textured(asphalt, MapSurface::Asphalt)};
    render::Image seen = FrameAndCapture(world, 320, 240);
    std::string error;
    render::WritePNG("map_textured_ground.png", seen, &error);
    std::vector<float> textured = lumas(seen);
    // Light and view can give plain ground some spread of its own, so the texture has to add 3 to
    // that rather than pass a fixed limit.
    EXPECT_GT(Spread(textured), Spread(plain) + 3) << "the asphalt texture does not show";
}

// Building the map once serves the whole suite, so a test that moved or removed an object would
// change what the others see. The world exists from SetUpTestSuite to TearDownTestSuite, and
// root() dereferences the found object unchecked: it needs AddMapWorld to have run.
class MapArt : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tw_ = new test::TestWorld(0.02f);
        AddMapWorld(tw_->world());
        tw_->Step();
    }
    static void TearDownTestSuite() {
        delete tw_;
        tw_ = nullptr;
    }
    static GameObject& root() { return *tw_->world().Find(kMapRootName); }
    static test::TestWorld* tw_;
};
test::TestWorld* MapArt::tw_ = nullptr;

TEST_F(MapArt, BuildingsWearFacadesWithWindowsAndShopsOnTheirGroundFloors) {
    int buildings = 0, shops = 0;
    for (MeshRenderer* r : root().GetComponentsInChildren<MeshRenderer>(true)) {
        // rfind with position 0 can match at the start of the name and nowhere else, which makes
        // this a prefix test.
        if (r->gameObject().name.rfind("Building", 0) != 0) continue;
        ++buildings;
        // Has to stop the test on failure, as the lines below index into the list.
        ASSERT_EQ(r->sharedMaterials.size(), 3u);
        EXPECT_EQ(r->sharedMaterials[kBuildingUpper]->mainTexture().texture,
                  MapSurfaceTexture(MapSurface::Facade));
        shops += r->sharedMaterials[kBuildingGround]->mainTexture().texture ==
                 MapSurfaceTexture(MapSurface::ShopFront);
    }
    EXPECT_GT(buildings, 100);
    // Shops must be common but not everywhere: 101 buildings need at least 26 shops and at most
    // 100.
    EXPECT_GT(shops, buildings / 4);
    EXPECT_LT(shops, buildings);
    // Window bays keep their size: a 12 m wall has 4 bays, three floors are a ground floor's
    // tile and two upper floors' tiles.
    auto mesh = BuildingMesh(12, 9, 3);
    // Walls have level normals, so the filter on normal.y leaves the roof's UVs out of the maxima.
    float maxU = 0, maxV = 0;
    for (size_t i = 0; i < mesh->uv().size(); ++i)
        if (std::abs(mesh->normals()[i].y) < 1e-3f)
            maxU = std::max(maxU, mesh->uv()[i].x), maxV = std::max(maxV, mesh->uv()[i].y);
    EXPECT_FLOAT_EQ(maxU, 4);
    EXPECT_FLOAT_EQ(maxV, 2);
    EXPECT_EQ(BuildingMesh(12, 9, 3), mesh) << "equal buildings share their mesh";
}

TEST_F(MapArt, EveryDepotHasAWarehouseWithItsDockFacingTheYard) {
    for (Transform* d : root().transform().Find("Depots")->children()) {
        Transform* house = d->Find("Armazem");
        ASSERT_NE(house, nullptr) << d->gameObject().name;
        ASSERT_NE(house->Find("Doca"), nullptr);
        // The docks (+Z of the warehouse) face the trailer's bay.
        auto* yard = d->gameObject().GetComponent<DepotYard>();
        ASSERT_NE(yard, nullptr);
        // The height difference is dropped before normalizing, so the angle is judged on the
        // ground plane. A dot product of 0.3 allows the dock to point up to about 72 degrees away
        // from the bay.
        const Vector3 toBay = yard->kingpin - house->position();
        EXPECT_GT(glm::dot(house->forward(), glm::normalize(Vector3(toBay.x, 0, toBay.z))), 0.3f)
            << d->gameObject().name;
    }
}

TEST_F(MapArt, GuardRailsRunBesideTheHighwaysOffTheCarriageway) {
    Transform* rails = root().transform().Find("Rails");
    ASSERT_NE(rails, nullptr);
    const RoadGraph& graph = *root().GetComponent<RoadNetwork>()->graph;
    EXPECT_GT(rails->children().size(), 20u);
    for (Transform* r : rails->children()) {
        auto* filter = r->gameObject().GetComponent<MeshFilter>();
        ASSERT_TRUE(filter && filter->mesh);
        std::string error;
        EXPECT_TRUE(filter->mesh->Validate(&error)) << error;
        // Every so often a vertex: at rail height over the road beside it, never on its lanes.
        const auto& vs = filter->mesh->vertices();
        for (size_t i = 0; i < vs.size(); i += 97) {
            // Adds the position alone, which is right as long as the rail objects are neither
            // turned nor scaled.
            const Vector3 p = r->position() + vs[i];
            const RoadNode& n = graph.node(graph.NearestNode(p));
            // Heights are relative to the nearest graph node: beside a node at height 10, a vertex
            // may lie between 9.5 and 11.5.
            EXPECT_GT(p.y - n.position.y, -0.5f);  // posts stand on the shoulder; grades
            EXPECT_LT(p.y - n.position.y, 1.5f);
            EXPECT_GT(glm::distance(Vector2(p.x, p.z), Vector2(n.position.x, n.position.z)), 0.3f);
        }
    }
}

TEST(MapArtLayout, WarehousesStandBehindTheYardsAndKeepBuildingsOff) {
    std::optional<MapData> data = LoadDefaultMapData();
    ASSERT_TRUE(data);
    MapLayout layout;
    std::string error;
    ASSERT_TRUE(BuildMapLayout(*data, layout, error)) << error;
    std::vector<DepotYardLayout> yards;
    ASSERT_TRUE(LayOutDepotYards(layout, yards, error)) << error;
    for (const DepotYardLayout& y : yards) {
        EXPECT_FALSE(y.warehouse.Overlaps(y.yard)) << y.depotId;
        EXPECT_FALSE(y.warehouse.Overlaps(y.lane)) << y.depotId;
        // The warehouse has to count as taken ground as well, since this is the query that tells
        // whether a rectangle meets a depot's area.
        EXPECT_TRUE(TouchesDepotYard(yards, y.warehouse));
        // Facing from the warehouse towards the yard.
        const Vector2 w = (y.warehouse.min + y.warehouse.max) * 0.5f;
        const Vector2 yard = (y.yard.min + y.yard.max) * 0.5f;
        // The world's z goes into the second component, to match the layout's flat rectangles.
        // With the yard 20 m along +z from the warehouse, a facing of (0, 0, 1) gives 20 and
        // passes, while (0, 0, -1) gives -20 and fails.
        EXPECT_GT(glm::dot(Vector2(y.warehouseFacing.x, y.warehouseFacing.z), yard - w), 0)
            << y.depotId;
    }
}

}  // namespace
}  // namespace boleia::content

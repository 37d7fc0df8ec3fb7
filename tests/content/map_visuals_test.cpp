// The map's looks: a drawable mesh on every chunk, buildings, trees off the roads and readable
// sign letters.
#include "content/map/MapVisuals.h"

#include <gtest/gtest.h>

#include "content/map/ChunkMesh.h"
#include "content/map/MapBuilder.h"
#include "content/map/SignText.h"
#include "platform/render/mesh_renderer.h"
#include "platform/sky/sky_lighting.h"
#include "road/RoadSign.h"
#include "support/test_world.h"

namespace boleia::content {
namespace {

// Checks the map's look on real objects: the fixture builds one world holding the whole map, and
// its tests read meshes, materials, positions and lights from that shared world without changing
// it. The chunk mesh and sign text tests need no world; they pass small inputs straight to the
// mesh builders and check the triangles that come back.
class MapVisuals : public ::testing::Test {
protected:
    // Runs once before the fixture's first test, as the map is too much to rebuild for each one. A
    // test that altered an object would alter what the later tests see.
    static void SetUpTestSuite() {
        tw_ = new test::TestWorld(0.02f);
        AddMapWorld(tw_->world());
        tw_->Step();
    }
    static void TearDownTestSuite() {
        delete tw_;
        tw_ = nullptr;
    }
    static World& world() { return tw_->world(); }
    // Dereferences the result of Find at once, so it needs the root that AddMapWorld created in
    // the suite's setup.
    static GameObject& root() { return *world().Find(kMapRootName); }
    static test::TestWorld* tw_;
};
test::TestWorld* MapVisuals::tw_ = nullptr;

TEST_F(MapVisuals, EveryChunkHasADrawableMeshWithAllItsTriangles) {
    int checked = 0;
    for (RoadChunkGeometry* geo : root().GetComponentsInChildren<RoadChunkGeometry>(true)) {
        Transform* visual = geo->transform().Find("Visual");
        ASSERT_NE(visual, nullptr);
        auto* filter = visual->gameObject().GetComponent<MeshFilter>();
        auto* renderer = visual->gameObject().GetComponent<MeshRenderer>();
        // Stops here if a part is absent, because the checks below dereference all three.
        ASSERT_TRUE(filter && filter->mesh && renderer) << geo->gameObject().name;
        std::string error;
        EXPECT_TRUE(filter->mesh->Validate(&error)) << error;
        // Grouping triangles by colour may reorder them but must neither drop nor repeat one.
        EXPECT_EQ(filter->mesh->triangleCount(), geo->triangleCount());
        // Materials pair with submeshes by index, so the two counts have to agree.
        EXPECT_EQ(int(renderer->sharedMaterials.size()), filter->mesh->subMeshCount());
        ++checked;
    }
    // Without a floor on the count, a map with no chunks would pass the loop untested.
    EXPECT_GT(checked, 100);
}

TEST_F(MapVisuals, HighwaysShowAsphaltShouldersGrassAndBothLineColours) {
    GameObject* chunk = world().Find("Map/Roads");
    ASSERT_NE(chunk, nullptr);
    auto* geo = chunk->GetComponentsInChildren<RoadChunkGeometry>().front();
    auto* r = geo->transform().Find("Visual")->gameObject().GetComponent<MeshRenderer>();
    // True when at least one of the chunk's materials satisfies the predicate; which submesh it
    // belongs to doesn't matter.
    auto has = [&](auto pred) {
        for (auto& m : r->sharedMaterials)
            if (pred(m->color())) return true;
        return false;
    };
    EXPECT_TRUE(has([](Color c) { return c.r < 0.2f && c.g < 0.2f; }));                   // asphalt
    EXPECT_TRUE(has([](Color c) { return c.g > c.r + 0.1f && c.g > c.b + 0.1f; }));       // grass
    EXPECT_TRUE(has([](Color c) { return c.r > 0.85f && c.g > 0.85f && c.b > 0.85f; }));  // white
    // Blue tells the two line colours apart: white needs more than 0.85 and yellow less than 0.3,
    // so one material can't pass for both.
    EXPECT_TRUE(has([](Color c) { return c.r > 0.85f && c.g > 0.6f && c.b < 0.3f; }));    // yellow
}

TEST_F(MapVisuals, CitiesHaveBuildingsAndTreesStandOffTheRoads) {
    for (Transform* city : world().Find("Map/Cities")->transform().children()) {
        Transform* buildings = city->Find("Buildings");
        ASSERT_NE(buildings, nullptr) << city->gameObject().name;
        EXPECT_GT(buildings->gameObject().GetComponentsInChildren<MeshRenderer>(true).size(), 20u)
            << city->gameObject().name;
    }
    MapLayout layout;
    std::string error;
    // The trees come from the world, while the centre lines and road widths come from a layout
    // built afresh from the default map data.
    ASSERT_TRUE(BuildMapLayout(*LoadDefaultMapData(), layout, error)) << error;
    Transform* props = root().transform().Find("Props");
    ASSERT_NE(props, nullptr);
    auto trees = props->gameObject().GetComponentsInChildren<MeshRenderer>(true);
    EXPECT_GT(trees.size(), 1000u);
    // A sample of trees: none on a carriageway, shoulder or embankment.
    for (size_t i = 0; i < trees.size(); i += 37) {
        // Only x and z enter the distance, so a tree standing higher or lower than the road is
        // still judged by its place on the ground.
        Vector3 p = trees[i]->transform().position();
        for (const HighwayLayout& h : layout.highways)
            for (const Vector3& c : h.centre)
                ASSERT_GT(glm::length(Vector2(p.x - c.x, p.z - c.z)),
                          h.profile.HalfWidth() + kEmbankmentWidthM)
                    << "tree at " << p.x << "," << p.z << " on " << h.id;
    }
}

TEST_F(MapVisuals, SignsHaveABoardAndLettersFacingTheTraffic) {
    auto signs = root().GetComponentsInChildren<RoadSign>(true);
    ASSERT_FALSE(signs.empty());
    for (RoadSign* sign : signs) {
        Transform* text = sign->transform().Find("Visual/Text");
        ASSERT_NE(text, nullptr);
        auto* mesh = text->gameObject().GetComponent<MeshFilter>()->mesh.get();
        ASSERT_GT(mesh->triangleCount(), 100) << sign->texts.front();
        // The letters sit in front of the board's face, within it.
        EXPECT_LE(mesh->bounds().extents.x * 2, sign->panelSizeM.x);
        // Extents are half sizes, hence the doubling: letters with extents.y of 0.9 span 1.8 m and
        // fit a board 2 m high.
        EXPECT_LE(mesh->bounds().extents.y * 2, sign->panelSizeM.y);
        // Half the thickness is where the board's face lies: for a board 0.1 m thick, the text has
        // to sit beyond z = 0.05.
        EXPECT_GT(text->localPosition.z, sign->panelSizeM.z / 2);
    }
}

TEST(ChunkMesh, GroupsTrianglesByColourSurfaceFirst) {
    RoadChunkGeometry geo;
    // The first four vertices form a unit square and the last two extend it to x = 2, so a
    // triangle can span both colours.
    geo.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {2, 0, 0}, {2, 0, 1}};
    geo.normals.assign(6, Vector3(0, 1, 0));
    const Color a{0.2f, 0.2f, 0.2f, 1}, b{0.3f, 0.5f, 0.2f, 1}, line{1, 1, 1, 1};
    geo.colors = {a, a, a, a, b, b};
    geo.indices = {0, 3, 2, 0, 2, 1};                  // two triangles in colour a
    // The mean is about (0.233, 0.3, 0.2), which differs enough from a to get a group of its own.
    // No triangle is wholly b, so b itself gets none.
    geo.indices.insert(geo.indices.end(), {1, 2, 5});  // mean of a, a, b: its own shade
    geo.markingVertices = {{0, 0.03f, 0}, {0.1f, 0.03f, 0}, {0.1f, 0.03f, 1}};
    geo.markingColors = {line, line, line};
    // These indices count from 0 within the marking vertices, not within the surface's list.
    geo.markingIndices = {0, 2, 1};
    MapPalette palette;
    ChunkMesh m = BuildChunkMesh(geo, palette);
    std::string error;
    ASSERT_TRUE(m.mesh->Validate(&error)) << error;
    // One group each for colour a, the mixed shade and the line colour, holding 2 + 1 + 1
    // triangles.
    ASSERT_EQ(m.mesh->subMeshCount(), 3);
    ASSERT_EQ(m.materials.size(), 3u);
    EXPECT_EQ(m.mesh->triangleCount(), 4);
    // Palette materials carry quantized colours, so the expected value must go through the same
    // rounding.
    EXPECT_EQ(m.materials[2]->color(), MapPalette::Quantized(line));  // markings last
    EXPECT_EQ(m.mesh->subMeshes()[2].indexCount, 3);
    // The marking triangle points at the marking vertices, after the surface's.
    EXPECT_GE(m.mesh->indices()[size_t(m.mesh->subMeshes()[2].firstIndex)], 6u);
    // Equal colours share one material across chunks.
    EXPECT_EQ(BuildChunkMesh(geo, palette).materials[0], m.materials[0]);
}

TEST(SignText, LettersFitTheBoxAndReadFromTheFront) {
    // The box is 4 wide and 2 high, so the bounds below may reach half of that, 2 and 1, plus a
    // small rounding allowance.
    auto one = BuildSignTextMesh({"Campinas 50 km"}, {4, 2});
    auto two = BuildSignTextMesh({"Campinas 50 km", "São Paulo 95 km"}, {4, 2});
    ASSERT_GT(one->triangleCount(), 50);
    EXPECT_GT(two->triangleCount(), one->triangleCount());
    for (const auto& m : {one, two}) {
        EXPECT_LE(m->bounds().extents.x, 2.001f);
        EXPECT_LE(m->bounds().extents.y, 1.001f);
        // Compared exactly: the letters are flat and each normal is the +Z unit vector.
        for (const Vector3& n : m->normals()) ASSERT_EQ(n, Vector3(0, 0, 1));
    }
    // A line starting with a tall letter starts at +X, the reader's left facing the board.
    auto left = BuildSignTextMesh({"l ."}, {4, 2});
    // Starts far below any letter so the first vertex is taken. The full stop is low, so the
    // highest vertex belongs to the "l" and its x shows which side the line starts on.
    float topX = 0, topY = -1e9f;
    for (const Vector3& v : left->vertices())
        if (v.y > topY) topY = v.y, topX = v.x;
    EXPECT_GT(topX, 0);
    // No lines still gives a mesh, one with zero triangles, rather than a null pointer.
    EXPECT_EQ(BuildSignTextMesh({}, {4, 2})->triangleCount(), 0);
}

TEST_F(MapVisuals, AddMapWorldLightsTheMapWithTheCalendar) {
    GameObject* sun = world().Find(kSunName);
    GameObject* sky = world().Find(kSkyName);
    ASSERT_TRUE(sun && sky);
    auto* light = sun->GetComponent<Light>();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->type, LightType::Directional);
    auto* calendar = sky->GetComponent<SkyCalendar>();
    ASSERT_NE(calendar, nullptr);
    // The sky must drive the very light found under the sun's name, not another one.
    EXPECT_EQ(sky->GetComponent<SkyLighting>()->sun.get(), light);
    EXPECT_FLOAT_EQ(light->intensity, calendar->lightIntensity);
}

}  // namespace
}  // namespace boleia::content

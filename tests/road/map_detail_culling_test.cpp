// MapDetailCulling on the game's map: prop groups shown only near the camera, with the
// detailed models close and the simple ones farther out.
#include "road/MapDetailCulling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "content/map/MapBuilder.h"
#include "platform/render/mesh_renderer.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Runs the distance culling against one generated map, built once for the suite and stepped once
// before testing. The test picks a group under Props, then moves the eye away from it in stages
// through Apply, reading which groups are active and which meshes the group's filters hold. The
// world is shared, so what is shown carries over between tests.
class MapDetailCullingOnTheMap : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tw_ = new test::TestWorld(0.02f);
        content::AddMapWorld(tw_->world());
        tw_->Step();
    }
    static void TearDownTestSuite() {
        delete tw_;
        tw_ = nullptr;
    }
    static World& world() { return tw_->world(); }
    static GameObject& root() { return *world().Find(content::kMapRootName); }
    static test::TestWorld* tw_;
};
test::TestWorld* MapDetailCullingOnTheMap::tw_ = nullptr;

TEST_F(MapDetailCullingOnTheMap, PropsShowNearTheCameraOnlyWithDetailClose) {
    auto* culling = root().GetComponent<MapDetailCulling>();
    ASSERT_NE(culling, nullptr);
    ASSERT_FALSE(culling->groups.empty());
    EXPECT_EQ(culling->shownGroups(), 0);  // no camera: nothing shown
    Transform* props = root().transform().Find("Props");
    auto tree = std::find_if(culling->groups.begin(), culling->groups.end(), [&](const auto& g) {
        return g.object && g.object->transform().parent() == props;
    });
    ASSERT_NE(tree, culling->groups.end());
    const auto& g = *tree;
    GameObject* group = g.object.get();
    culling->Apply(g.center);
    EXPECT_TRUE(group->activeSelf());
    // Exactly the groups within their draw distance of the eye are shown.
    int near = 0;
    for (const auto& other : culling->groups) {
        // Distance is taken to the edge of the group's sphere, not its centre: with radius 10 and
        // draw distance 200, a group 205 away counts as 195 and is shown.
        float d = glm::length(other.center - g.center) - other.radiusM;
        near += d <= other.drawDistanceM;
        EXPECT_EQ(other.object->activeSelf(), d <= other.drawDistanceM);
    }
    EXPECT_EQ(culling->shownGroups(), near);
    // Without this the loop would also pass on a map where every group is in range and none is
    // hidden.
    EXPECT_LT(near, int(culling->groups.size()));
    auto meshes = [&] {
        std::set<Mesh*> used;
        for (MeshFilter* f : group->GetComponentsInChildren<MeshFilter>(true))
            used.insert(f->mesh.get());
        return used;
    };
    const auto& lod = culling->lods.front();
    // Must be read before the next Apply, which swaps the meshes that are compared here by
    // pointer.
    bool detailedAtHand = meshes().count(lod.detailed.get()) > 0;
    // Adding the radius puts the eye 50 units past the detail distance, measured from the group's
    // edge.
    culling->Apply(g.center + Vector3(g.radiusM + culling->detailDistanceM + 50, 0, 0));
    bool simpleFarther =
        meshes().count(lod.simple.get()) > 0 && !meshes().count(lod.detailed.get());
    culling->Apply(g.center + Vector3(g.radiusM + g.drawDistanceM + 100, 0, 0));
    EXPECT_FALSE(group->activeSelf());
    EXPECT_TRUE(detailedAtHand);
    EXPECT_TRUE(simpleFarther);
    culling->Apply(Vector3(1e7f));  // leave everything hidden for the next test
}

}  // namespace
}  // namespace boleia

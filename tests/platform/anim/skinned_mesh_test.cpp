// SkinnedMesh: vertices and normals follow their bones, a body carried around in the world
// with its pose unchanged bends nothing, and the vertex pass waits until the mesh is read.
#include "platform/anim/skinned_mesh.h"

#include <gtest/gtest.h>

#include "support/test_world.h"

namespace boleia {
namespace {

constexpr float kEps = 1e-4f;

void ExpectNear(const Vector3& got, const Vector3& want) {
    EXPECT_NEAR(got.x, want.x, kEps);
    EXPECT_NEAR(got.y, want.y, kEps);
    EXPECT_NEAR(got.z, want.z, kEps);
}

// A cab carrying a person: a base bone at the model's origin and an arm bone 1 m above it.
// Vertex 0 follows the base, vertex 1 the arm, vertex 2 both by halves.
struct Body {
    test::TestWorld tw;
    Transform* cab = nullptr;
    Transform* base = nullptr;
    Transform* arm = nullptr;
    SkinnedMesh* skin = nullptr;
    std::shared_ptr<Mesh> live;

    Body() {
        World& w = tw.world();
        cab = &w.CreateObject("Cabine")->transform();
        cab->localPosition = {100, 2, -40};
        cab->localRotation = glm::angleAxis(glm::radians(30.f), Vector3(0, 1, 0));
        GameObject* model = w.CreateObject("Modelo", cab);
        base = &w.CreateObject("Base", &model->transform())->transform();
        arm = &w.CreateObject("Braco", base)->transform();
        arm->localPosition = {0, 1, 0};
        GameObject* corpo = w.CreateObject("Corpo", &model->transform());
        corpo->transform().localPosition = {0, 0.5f, 0};

        auto bind = std::make_shared<Mesh>();
        bind->SetVertices({{1, -0.5f, 0}, {0, 1.5f, 0}, {0, 1.5f, 0}});
        bind->SetNormals({{1, 0, 0}, {0, 1, 0}, {0, 1, 0}});
        bind->SetTriangles({0, 1, 2});
        live = std::make_shared<Mesh>(*bind);
        skin = corpo->AddComponent<SkinnedMesh>();
        skin->bindMesh = bind;
        skin->mesh = live;
        skin->bones = {base, arm};
        skin->influences = {{{0, 0}, {1, 0}}, {{1, 1}, {1, 0}}, {{0, 1}, {0.5f, 0.5f}}};
        tw.Step();
        live->vertexCount();  // the first pose, bent when read
    }
};

TEST(SkinnedMeshTest, VerticesAndNormalsFollowTheirBones) {
    Body b;
    ExpectNear(b.live->vertices()[1], {0, 1.5f, 0});
    // The arm turns a quarter about +Z at its own origin (1 m above the base).
    b.arm->localRotation = glm::angleAxis(glm::radians(90.f), Vector3(0, 0, 1));
    b.tw.Step();
    const auto& v = b.live->vertices();
    ExpectNear(v[0], {1, -0.5f, 0});    // the base did not move
    ExpectNear(v[1], {-1, 0.5f, 0});    // 1 m up the arm, now pointing along -x
    ExpectNear(v[2], {-0.5f, 1.f, 0});  // half of each
    ExpectNear(b.live->normals()[1], {-1, 0, 0});
    ExpectNear(b.live->normals()[0], {1, 0, 0});
    ExpectNear(b.live->bounds().min(), {-1, -0.5f, 0});
    ExpectNear(b.live->bounds().max(), {1, 1, 0});
}

TEST(SkinnedMeshTest, ABodyCarriedAroundWithAnUnchangedPoseBendsNothing) {
    Body b;
    const uint64_t version = b.live->version();
    const std::vector<Vector3> before = b.live->vertices();
    for (int i = 0; i < 20; ++i) {
        // The cab drives and turns: the body's pose relative to itself stays exactly the same.
        b.cab->localPosition += Vector3(0.37f, 0.01f, 1.3f);
        b.cab->localRotation =
            glm::angleAxis(glm::radians(1.7f), glm::normalize(Vector3(0.1f, 1, 0.05f))) *
            b.cab->localRotation;
        b.tw.Step();
        EXPECT_FALSE(b.live->hasDeferredUpdate()) << "frame " << i;
    }
    EXPECT_EQ(b.live->version(), version);
    EXPECT_EQ(b.live->vertices(), before);
}

TEST(SkinnedMeshTest, TheVertexPassWaitsForAReaderAndShowsTheLatestPose) {
    Body b;
    b.arm->localRotation = glm::angleAxis(glm::radians(45.f), Vector3(0, 0, 1));
    b.tw.Step();
    EXPECT_TRUE(b.live->hasDeferredUpdate());
    b.arm->localRotation = glm::angleAxis(glm::radians(90.f), Vector3(0, 0, 1));
    b.tw.Step();
    // A copy takes the bent pose; so does any read of the mesh itself.
    Mesh copy(*b.live);
    EXPECT_FALSE(b.live->hasDeferredUpdate());
    ExpectNear(copy.vertices()[1], {-1, 0.5f, 0});
    ExpectNear(b.live->vertices()[1], {-1, 0.5f, 0});

    // A write to the mesh runs what waited first, then applies over it.
    b.arm->localRotation = QuaternionIdentity();
    b.tw.Step();
    b.live->SetNormals({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
    ExpectNear(b.live->vertices()[1], {0, 1.5f, 0});
    ExpectNear(b.live->normals()[1], {0, 0, 1});
}

TEST(SkinnedMeshTest, AMeshOutlivingItsSkinKeepsTheLastPose) {
    Body b;
    b.arm->localRotation = glm::angleAxis(glm::radians(90.f), Vector3(0, 0, 1));
    b.tw.Step();
    std::shared_ptr<Mesh> kept = b.live;
    b.tw.world().Destroy(&b.skin->gameObject());
    b.tw.Step();
    ASSERT_FALSE(kept->hasDeferredUpdate());
    ExpectNear(kept->vertices()[1], {-1, 0.5f, 0});
}

TEST(SkinnedMeshTest, BonesMovedToAnotherParentAreStillFollowed) {
    Body b;
    // The arm leaves the model for a root of its own: poses come from the world then.
    b.arm->SetParent(nullptr);
    b.arm->localRotation = glm::angleAxis(glm::radians(90.f), Vector3(0, 0, 1));
    b.tw.Step();
    const Vector3 world = b.arm->TransformPoint({0, 1, 0});
    const Vector3 local = b.skin->transform().InverseTransformPoint(world);
    ExpectNear(b.live->vertices()[1], local);
}

}  // namespace
}  // namespace boleia

// Camera maths: engine axes on screen, lens shift, and focal length agreeing with the field of
// view.
#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/render/renderer3d.h"

namespace boleia {
namespace {

Vector3 ToNdc(const Camera& camera, Vector3 world, float aspect = 16.f / 9.f) {
    Vector4 clip = CameraProjection(camera, aspect) * CameraWorldToView(camera) * Vector4(world, 1);
    return Vector3(clip) / clip.w;
}

TEST(CameraMath, ForwardIsTheCentreRightIsRightUpIsUp) {
    World world;
    auto* camera = world.CreateObject("Cam")->AddComponent<Camera>();
    camera->transform().localPosition = {0, 0, -10};
    Vector3 centre = ToNdc(*camera, {0, 0, 0});
    EXPECT_NEAR(centre.x, 0, 1e-5f);
    EXPECT_NEAR(centre.y, 0, 1e-5f);
    EXPECT_GT(centre.z, -1);
    EXPECT_LT(centre.z, 1);
    EXPECT_GT(ToNdc(*camera, {1, 0, 0}).x, 0.05f);
    EXPECT_GT(ToNdc(*camera, {0, 1, 0}).y, 0.05f);
    // Turned to face +X (yaw 90), the world's -Z is on the right.
    camera->transform().localPosition = {-10, 0, 0};
    camera->transform().SetEulerAngles({0, 90, 0});
    EXPECT_NEAR(ToNdc(*camera, {0, 0, 0}).x, 0, 1e-5f);
    EXPECT_GT(ToNdc(*camera, {0, 0, -1}).x, 0.05f);
}

TEST(CameraMath, LensShiftSlidesTheFrameByItsFraction) {
    World world;
    auto* camera = world.CreateObject("Cam")->AddComponent<Camera>();
    camera->transform().localPosition = {0, 0, -10};
    camera->lensShift = {0.12f, -0.08f};
    Vector3 p = ToNdc(*camera, {0, 0, 0});
    // The view moves right and down, so what was centred moves left and up: 2 x the fraction
    // in NDC units (the frame is 2 wide).
    EXPECT_NEAR(p.x, -0.24f, 1e-5f);
    EXPECT_NEAR(p.y, 0.16f, 1e-5f);
}

TEST(CameraMath, FocalLengthAndFieldOfViewFollowWhicheverWasWrittenLast) {
    World world;
    auto* camera = world.CreateObject("Cam")->AddComponent<Camera>();
    camera->SyncLens();
    EXPECT_FLOAT_EQ(camera->fieldOfView, 60) << "nothing written yet: both kept";
    EXPECT_FLOAT_EQ(camera->focalLength, 50);
    camera->focalLength = 12;  // the orbit view
    camera->SyncLens();
    EXPECT_NEAR(camera->fieldOfView, 90, 1e-3f);
    camera->fieldOfView = 40;  // the roadside view
    camera->SyncLens();
    EXPECT_NEAR(camera->focalLength, 24.f / (2 * std::tan(glm::radians(20.f))), 1e-3f);
    EXPECT_FLOAT_EQ(camera->fieldOfView, 40);
    camera->SyncLens();
    EXPECT_FLOAT_EQ(camera->fieldOfView, 40) << "stable once in agreement";
}

}  // namespace
}  // namespace boleia

// The minimap camera above its vehicle, the renderer tagged "MiniMapRender" showing that
// camera's picture, and the full-screen map.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/minimap/minimap.h"
#include "platform/render/render_texture.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Checks how the corner minimap, the camera behind it and the full-screen chart work together as
// vehicles turn, change or disappear. `Scene` hangs a minimap camera on a vehicle and builds a
// tagged renderer with an image to show it, but does not connect the two; a test that needs a
// picture calls `SetCamera`. Changes made through transforms, destroyed objects or queued keys are
// followed by a step, so that the components can react before the expectations are read.
struct Scene {
    test::TestWorld tw;
    GameObject* vehicle = nullptr;
    MiniMapCamera* cam = nullptr;
    MiniMapRenderer* renderer = nullptr;
    Image* corner = nullptr;

    Scene() {
        World& w = tw.world();
        vehicle = w.CreateObject("Vehicle");
        cam = w.CreateObject("MiniMapCamera", &vehicle->transform())->AddComponent<MiniMapCamera>();
        GameObject* holder = w.CreateObject("MiniMap");
        holder->tag = kMiniMapRenderTag;
        corner = w.CreateObject("Imagem", &holder->transform())->AddComponent<Image>();
        renderer = holder->AddComponent<MiniMapRenderer>();
        renderer->display = corner;
        tw.Step();
    }
};

TEST(MiniMapCamera, LooksDownFromAboveItsVehicleTurningWithIt) {
    Scene s;
    // A quarter turn about the vertical axis takes the vehicle's forward from +Z to +X. The
    // position is off the origin and 5 m up, so the height must be measured from the vehicle and
    // not from zero.
    s.vehicle->transform().SetPositionAndRotation(
        {100, 5, -40}, glm::angleAxis(glm::radians(90.f), Vector3(0, 1, 0)));
    s.tw.Step();
    Camera* c = s.cam->camera();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->targetTexture);
    EXPECT_EQ(c->targetTexture, s.cam->picture());
    EXPECT_EQ(c->targetTexture->width(), 256);
    Transform& t = c->transform();
    EXPECT_NEAR(glm::distance(t.position(), Vector3(100, 5 + s.cam->heightM, -40)), 0, 1e-3f);
    EXPECT_NEAR(t.forward().y, -1, 1e-4f);
    // Heading up: the picture's top is the vehicle's forward (+X after the turn).
    EXPECT_NEAR(glm::distance(t.up(), Vector3(1, 0, 0)), 0, 1e-4f);

    // The vehicle keeps its quarter turn, so the picture's top can return to +Z only if the camera
    // stops following the heading.
    s.cam->rotateWithTarget = false;
    s.tw.Step();
    EXPECT_NEAR(glm::distance(t.up(), Vector3(0, 0, 1)), 0, 1e-4f);  // north up
}

TEST(MiniMapCamera, DisablingItSwitchesTheCameraOff) {
    Scene s;
    // The inner camera must follow the switch at once; no step is taken between the call and the
    // check.
    s.cam->SetEnabled(false);
    EXPECT_FALSE(s.cam->camera()->enabled());
    s.cam->SetEnabled(true);
    EXPECT_TRUE(s.cam->camera()->enabled());
}

TEST(MiniMapRenderer, ShowsTheDisplayedCamerasPicture) {
    Scene s;
    EXPECT_EQ(MiniMapRenderer::Find(s.tw.world()), s.renderer);
    // `Scene` has already stepped, yet no camera was set, so the output is null and the image
    // stays hidden.
    EXPECT_EQ(s.renderer->output(), nullptr);
    EXPECT_FALSE(s.corner->gameObject().activeSelf());  // nothing to show yet

    s.renderer->SetCamera(s.cam);
    EXPECT_EQ(s.renderer->output(), s.cam->picture());
    EXPECT_TRUE(s.corner->gameObject().activeSelf());
    // The test never adds this component; it comes from the renderer, on the image's own object,
    // which is why it is still there to check after the vehicle is gone.
    auto* copy = s.corner->GetComponent<MiniMapPicture>();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->source, s.cam->picture());

    // The vehicle goes away: the corner empties and hides.
    s.tw.world().Destroy(s.vehicle);
    s.tw.Step(2);
    EXPECT_EQ(s.renderer->output(), nullptr);
    EXPECT_EQ(copy->source, nullptr);
    EXPECT_FALSE(s.corner->gameObject().activeSelf());
}

TEST(MiniMapFullView, OpensTheChartOnTheVehicleLeavingTheCornerMapAlone) {
    Scene s;
    s.renderer->SetCamera(s.cam);
    World& w = s.tw.world();
    GameObject* panel = w.CreateObject("MapaCompleto");
    auto* chart = w.CreateObject("Carta", &panel->transform())->AddComponent<MiniMapChart>();
    auto* view = w.CreateObject("FullView")->AddComponent<MiniMapFullView>();
    view->panel = panel;
    view->chart = chart;
    // The panel was created active, and this step lets the view hide it before the map is first
    // opened.
    s.tw.Step();
    EXPECT_FALSE(panel->activeSelf());

    view->Open();
    EXPECT_TRUE(panel->activeSelf());
    // The chart was given no vehicle: it is found through the camera the renderer is showing,
    // whose parent is the vehicle.
    EXPECT_EQ(chart->player.get(), &s.vehicle->transform());
    EXPECT_FLOAT_EQ(s.cam->zoom, 1);  // the corner map keeps its view
    s.tw.Step();

    // Another vehicle takes over the minimap while the map is open: the arrow follows it.
    GameObject* other = w.CreateObject("Other");
    auto* otherCam =
        w.CreateObject("MiniMapCamera", &other->transform())->AddComponent<MiniMapCamera>();
    // Only the renderer's camera changes; neither the view nor the chart is told, so the arrow
    // must be brought up to date while the map is open.
    s.renderer->SetCamera(otherCam);
    s.tw.Step();
    EXPECT_EQ(chart->player.get(), &other->transform());

    s.tw.input().QueueKey("M", true);
    s.tw.Step();
    s.tw.input().QueueKey("M", false);
    s.tw.Step();
    EXPECT_FALSE(view->isOpen());
    EXPECT_FALSE(panel->activeSelf());
}

}  // namespace
}  // namespace boleia

// The driving screen drawn in a real (offscreen) window: the pedals and the wheel show in
// their colours where the layout puts them. The PNG stays in the build folder for a look.
#include <gtest/gtest.h>

#include <cstdlib>

#include "content/scenes/DrivingHud.h"
#include "controls/MobileButtons.h"
#include "platform/render/canvas2d.h"
#include "platform/render/capture.h"
#include "platform/render/window.h"
#include "support/test_world.h"

namespace boleia {
namespace {

TEST(DrivingHudScreenshot, PedalsAreDrawnWhereTheyArePressed) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string error;
    auto window = render::Window::Open({}, &error);
    if (!window) GTEST_SKIP() << "no GL context here: " << error;
    render::Canvas2D canvas2d;
    ASSERT_TRUE(canvas2d.Init(&error)) << error;

    test::TestWorld t(0.02f);
    UISystem* ui = UISystem::Of(t.world());
    ui->SetCanvas2D(&canvas2d);
    ui->SetScreenSize(window->Width(), window->Height());
    AddDrivingHud(t.world(), &CreateCanvas(t.world(), "HudCanvas")->transform());
    t.Step(3);

    render::Image image;
    ASSERT_TRUE(render::ReadScreen(window->Width(), window->Height(), &image, &error)) << error;
    render::WritePNG("driving_hud_screenshot.png", image, &error);
    auto* buttons = t.world().FindObjectOfType<MobileButtons>();
    auto centre = [&](Component& c) {
        UIRect r = Rect(c)->screenRect();
        int x = int(r.x + r.w / 2), y = int(r.y + r.h * 0.85f);  // below the label
        size_t i = (size_t(y) * size_t(image.width) + size_t(x)) * 4;
        return std::array<int, 3>{image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
    };
    auto gas = centre(*buttons->gasButton);
    EXPECT_GT(gas[1], gas[0] + 40) << "the throttle is green";
    auto brake = centre(*buttons->brakeButton);
    EXPECT_GT(brake[0], brake[1] + 40) << "the brake is red";
}

}  // namespace
}  // namespace boleia

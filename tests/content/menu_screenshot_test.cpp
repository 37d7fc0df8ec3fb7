// The menu drawn in a real (offscreen) window: the picture is not blank and shows the
// menu's colours. The PNG is kept in the build folder for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "content/scenes/Scenes.h"
#include "platform/render/canvas2d.h"
#include "platform/render/capture.h"
#include "platform/render/window.h"
#include "support/test_world.h"

namespace boleia {
namespace {

TEST(MenuScreenshot, TheMenuIsDrawnWithText) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string error;
    auto window = render::Window::Open({}, &error);
    if (!window) GTEST_SKIP() << "no GL context here: " << error;
    render::Canvas2D canvas;
    ASSERT_TRUE(canvas.Init(&error)) << error;

    test::TestWorld t(0.02f);
    UISystem* ui = UISystem::Of(t.world());
    ui->SetCanvas2D(&canvas);
    ui->SetScreenSize(window->Width(), window->Height());
    t.store().SetInt("AGRADECIMENTO_100K", 1);  // no popup over the menu
    RegisterGameScenes(t.world());
    t.world().LoadSceneNow("Menu");
    t.Step(5);

    render::Image image;
    ASSERT_TRUE(render::ReadScreen(window->Width(), window->Height(), &image, &error)) << error;
    render::WritePNG("menu_screenshot.png", image, &error);
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4 * 7)
        colours.insert(uint32_t(image.rgba[i]) << 16 | uint32_t(image.rgba[i + 1]) << 8 |
                       image.rgba[i + 2]);
    EXPECT_GT(colours.size(), 50u) << "a blank or flat picture";
    // The amber title sits at the top-left of the reference layout.
    auto at = [&](int x, int y) {
        size_t i = (size_t(y) * size_t(image.width) + size_t(x)) * 4;
        return std::array<int, 3>{image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
    };
    bool amber = false;
    for (int x = 40; x < 300 && !amber; ++x)
        for (int y = 20; y < 90 && !amber; ++y) {
            auto c = at(x, y);
            amber = c[0] > 150 && c[1] > 70 && c[2] < 80;
        }
    EXPECT_TRUE(amber) << "the title is missing";
}

}  // namespace
}  // namespace boleia

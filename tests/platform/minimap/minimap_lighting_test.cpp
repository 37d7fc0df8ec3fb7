// The minimap's picture under the sky: the map camera draws under a fixed daylight, so the
// map reads the same at midnight as at noon, while the screen's view goes dark.
#include <gtest/gtest.h>

#include "../render/render_test_window.h"
#include "../render/scene3d.h"
#include "platform/minimap/minimap.h"
#include "platform/render/render_texture.h"
#include "platform/sky/sky_lighting.h"

namespace boleia {
namespace {

using namespace render::testing_support;

// Draws one scene at noon and again at midnight and compares the average brightness of the map
// camera's picture with that of the window. `shoot` sets the hour, draws a frame and reads both
// images back, so each pair of figures belongs to the same moment. `MeanOf` reduces an image to
// one number, the mean of its colour channels over the pixels; an image with no pixels gives 0,
// because the divisor is at least 1.
double MeanOf(const render::Image& image) {
    double sum = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) sum += PixelAt(image, x, y).Sum() / 3.0;
    return sum / double(std::max(1, image.width * image.height));
}

TEST(MiniMapLighting, TheMapIsNotDarkAtMidnight) {
    BOLEIA_OPEN_TEST_WINDOW(window, 160, 120);
    World world;
    Renderer3D::Attach(world, window.get());
    world.BeginBuild();
    Light* sun = world.CreateObject("Sun")->AddComponent<Light>();
    GameObject* sky = world.CreateObject("Sky");
    auto* calendar = sky->AddComponent<SkyCalendar>();
    // Stops the calendar from advancing by itself, so the hour changes only through `SetTime`.
    calendar->minutesPerSecond = 0;
    auto* lighting = sky->AddComponent<SkyLighting>();
    lighting->calendar = calendar;
    lighting->sun = sun;
    GameObject* ground = world.CreateObject("Ground");
    ground->AddComponent<MeshFilter>()->mesh = MeshBuilder::Plane(2000, 2000);
    ground->AddComponent<MeshRenderer>()->sharedMaterials = {
        Colored("Standard", {0.30f, 0.45f, 0.20f, 1})};
    GameObject* vehicle = world.CreateObject("Vehicle");
    auto* map =
        world.CreateObject("MiniMapCamera", &vehicle->transform())->AddComponent<MiniMapCamera>();
    map->textureSize = 64;
    Camera* screen = AddCamera(world, {0, 3, -10});
    screen->gameObject().tag = "MainCamera";
    screen->transform().SetLocalEulerAngles({20, 0, 0});
    world.EndBuild();

    auto shoot = [&](int hour) {
        calendar->SetTime(hour, 0);
        world.Frame(0.02f);
        render::Image picture, view;
        std::string error;
        EXPECT_TRUE(map->picture()->ReadPixels(&picture, &error)) << error;
        EXPECT_TRUE(ReadScreen(160, 120, &view, &error)) << error;
        return std::pair{MeanOf(picture), MeanOf(view)};
    };
    auto [noonMap, noonView] = shoot(12);
    auto [nightMap, nightView] = shoot(0);
    // The comparison with noon alone would also pass if both map pictures were black, so the night
    // picture needs a floor of its own.
    EXPECT_GT(nightMap, 40) << "the minimap is not black at midnight";
    EXPECT_NEAR(nightMap, noonMap, noonMap * 0.05) << "the map ignores the hour";
    // Shows that midnight really reached the scene; without this, an unchanged map would prove
    // nothing.
    EXPECT_LT(nightView, noonView * 0.6) << "the screen's own view does follow the night";
}

}  // namespace
}  // namespace boleia

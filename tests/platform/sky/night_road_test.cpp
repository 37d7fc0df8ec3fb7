// Midnight without headlights, drawn for real: the road and its markings still read a few
// metres ahead under the moon and the night exposure, while the sky stays dark.
#include <gtest/gtest.h>

#include "platform/render/render_test_window.h"
#include "platform/render/scene3d.h"
#include "platform/sky/sky_lighting.h"

namespace boleia {
namespace {

using namespace render::testing_support;

double Mean(const render::Image& image, int x0, int y0, int x1, int y1) {
    double sum = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) sum += PixelAt(image, x, y).Sum() / 3.0;
    return n ? sum / n : 0;
}

TEST(NightRoad, AsphaltAndMarkingsReadAtMidnightWithoutHeadlights) {
    constexpr int kW = 320, kH = 180;
    BOLEIA_OPEN_TEST_WINDOW(window, kW, kH);
    World world;
    Renderer3D::Attach(world, window.get());
    world.BeginBuild();
    GameObject* sunGo = world.CreateObject("Sun");
    Light* sun = sunGo->AddComponent<Light>();
    sun->shadows = LightShadows::Soft;
    GameObject* sky = world.CreateObject("Sky");
    auto* calendar = sky->AddComponent<SkyCalendar>();
    calendar->minutesPerSecond = 0;
    calendar->SetDate(15, 6, 2024);  // a long winter night
    calendar->SetTime(0, 0);
    auto* lighting = sky->AddComponent<SkyLighting>();
    lighting->calendar = calendar;
    lighting->sun = sun;
    // The map's asphalt (0.16 grey) with a white centre line running ahead of the driver.
    GameObject* road = world.CreateObject("Road");
    road->AddComponent<MeshFilter>()->mesh = MeshBuilder::Plane(8, 200);
    road->AddComponent<MeshRenderer>()->sharedMaterials = {
        Colored("Standard", {0.16f, 0.16f, 0.17f, 1})};
    GameObject* line = world.CreateObject("Line");
    line->transform().localPosition = {0, 0.01f, 0};
    line->AddComponent<MeshFilter>()->mesh = MeshBuilder::Plane(0.3f, 200);
    line->AddComponent<MeshRenderer>()->sharedMaterials = {
        Colored("Standard", {0.92f, 0.92f, 0.90f, 1})};
    GameObject* eye = world.CreateObject("MainCamera");
    eye->tag = "MainCamera";
    eye->transform().localPosition = {0, 2.2f, -60};
    eye->transform().SetLocalEulerAngles({14, 0, 0});
    eye->AddComponent<Camera>()->fieldOfView = 50;
    world.EndBuild();

    render::Image night = FrameAndCapture(world, kW, kH);
    std::string error;
    render::WritePNG("night_road_midnight.png", night, &error);
    // Bottom rows: the road a few metres ahead; the line down the middle; the sky on top.
    const double asphalt = Mean(night, kW / 4, kH * 3 / 4, kW / 2 - 16, kH);
    const double marking = Mean(night, kW / 2 - 2, kH * 3 / 4, kW / 2 + 2, kH);
    const double skyTop = Mean(night, 0, 0, kW, kH / 10);
    EXPECT_GT(asphalt, 8) << "the road is not black";
    EXPECT_GT(marking, asphalt * 2.5) << "the marking stands out of the asphalt";
    EXPECT_GT(marking, 40);
    EXPECT_LT(skyTop, 40) << "it still looks like night";
}

}  // namespace
}  // namespace boleia

// The sky on screen: the sun light, the camera's sky and the renderer's ambient follow the
// calendar, and a night frame is dark enough that a headlight's patch stands out.
#include "platform/sky/sky_lighting.h"

#include <gtest/gtest.h>

#include "platform/render/render_test_window.h"
#include "platform/render/scene3d.h"

namespace boleia {
namespace {

using namespace render::testing_support;

struct SkyScene {
    SkyCalendar* calendar = nullptr;
    SkyLighting* lighting = nullptr;
    Light* sun = nullptr;
    Camera* camera = nullptr;
};

SkyScene AddSky(World& world, int hour) {
    SkyScene s;
    world.BeginBuild();
    GameObject* sunGo = world.CreateObject("Sun");
    s.sun = sunGo->AddComponent<Light>();
    GameObject* sky = world.CreateObject("Sky");
    s.calendar = sky->AddComponent<SkyCalendar>();
    s.calendar->minutesPerSecond = 0;  // the hour stays put
    s.calendar->SetDate(15, 1, 2024);
    s.calendar->SetTime(hour, 0);
    s.lighting = sky->AddComponent<SkyLighting>();
    s.lighting->calendar = s.calendar;
    s.lighting->sun = s.sun;
    GameObject* cam = world.CreateObject("MainCamera");
    cam->tag = "MainCamera";
    cam->transform().localPosition = {0, 3, -10};
    cam->transform().SetLocalEulerAngles({12, 0, 0});
    s.camera = cam->AddComponent<Camera>();
    world.EndBuild();
    return s;
}

TEST(SkyLighting, DrivesTheSunCameraAndAmbientFromTheCalendar) {
    World world;
    SkyScene s = AddSky(world, 12);
    world.Frame(0.02f);
    EXPECT_EQ(s.sun->type, LightType::Directional);
    EXPECT_FLOAT_EQ(s.sun->intensity, s.calendar->lightIntensity);
    EXPECT_EQ(s.sun->color, s.calendar->lightColor);
    // The light shines along its forward, from the sun down onto the scene.
    Vector3 forward = s.sun->transform().forward();
    EXPECT_NEAR(glm::dot(forward, -s.calendar->lightDirection), 1.f, 1e-3f);
    EXPECT_LT(forward.y, 0);

    const RenderEnvironment& env = RenderSettings::Of(world).environment;
    EXPECT_FALSE(env.ambientFollowsSun);
    EXPECT_EQ(env.skyZenith, s.calendar->skyColor);
    EXPECT_EQ(env.skyHorizon, s.calendar->horizonColor);
    auto ambient = [&] { return env.ambientSky.r + env.ambientSky.g + env.ambientSky.b; };
    const float noonAmbient = ambient(), noonSun = s.sun->intensity;
    const Color noonBackground = s.camera->backgroundColor;

    ASSERT_TRUE(s.calendar->SetTime(0, 30));
    world.Frame(0.02f);
    EXPECT_TRUE(s.calendar->isNight);
    EXPECT_LT(ambient(), noonAmbient * 0.2f);
    EXPECT_GT(ambient(), 0);  // starlight: never pitch black
    EXPECT_LT(s.sun->intensity, noonSun * 0.1f);
    const Color night = s.camera->backgroundColor;
    EXPECT_LT(night.r + night.g + night.b,
              (noonBackground.r + noonBackground.g + noonBackground.b) * 0.3f);
}

TEST(SkyLighting, WithoutALinkedCalendarFindsTheWorldsOwn) {
    World world;
    SkyScene s = AddSky(world, 18);
    s.lighting->calendar = nullptr;
    world.Frame(0.02f);
    EXPECT_EQ(s.lighting->calendar.get(), s.calendar);
    EXPECT_FLOAT_EQ(s.sun->intensity, s.calendar->lightIntensity);
}

double MeanLuminance(const render::Image& image, int y0, int y1, int x0 = 0, int x1 = -1) {
    if (x1 < 0) x1 = image.width;
    double sum = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) sum += PixelAt(image, x, y).Sum() / 3.0;
    return n ? sum / n : 0;
}

// Ground and a box under the calendar's sky; the camera clears to the sky.
render::Image RenderAt(int hour, bool headlight) {
    constexpr int kW = 160, kH = 96;
    std::string error;
    auto window = OpenTestWindow(kW, kH, &error);
    if (!window) return {};
    World world;
    Renderer3D::Attach(world, window.get());
    SkyScene s = AddSky(world, hour);
    s.camera->clearFlags = CameraClearFlags::Skybox;
    auto grey = Colored("Standard", {0.6f, 0.6f, 0.6f, 1});
    GameObject* ground = world.CreateObject("Ground");
    ground->AddComponent<MeshFilter>()->mesh = MeshBuilder::Plane(60, 60);
    ground->AddComponent<MeshRenderer>()->sharedMaterials = {grey};
    AddBox(world, "Box", {0, 1, 4}, grey, Vector3(2));
    if (headlight) {
        GameObject* lamp = world.CreateObject("Headlight");
        lamp->transform().localPosition = {0, 1.2f, -6};
        lamp->transform().SetLocalEulerAngles({20, 0, 0});
        auto* spot = lamp->AddComponent<Light>();
        spot->type = LightType::Spot;
        spot->intensity = 3;
        spot->range = 40;
        spot->spotAngle = 60;
    }
    return FrameAndCapture(world, kW, kH);
}

TEST(SkyLighting, NightIsDarkEnoughThatHeadlightsMatter) {
    render::Image noon = RenderAt(12, false);
    if (!noon.Valid()) GTEST_SKIP() << "no GL context can be made here";
    render::Image night = RenderAt(0, false);
    render::Image lit = RenderAt(0, true);
    ASSERT_TRUE(night.Valid() && lit.Valid());
    const int h = noon.height;
    // Sky (top rows) and ground (bottom rows) both far darker at midnight.
    EXPECT_LT(MeanLuminance(night, 0, h / 6), MeanLuminance(noon, 0, h / 6) * 0.3);
    const double noonGround = MeanLuminance(noon, h * 3 / 4, h);
    const double nightGround = MeanLuminance(night, h * 3 / 4, h);
    EXPECT_LT(nightGround, noonGround * 0.25);
    // A headlight on the same night ground lights it well beyond the moon (which lets the
    // road read on its own).
    const int w = noon.width;
    EXPECT_GT(MeanLuminance(lit, h / 2, h, w / 3, 2 * w / 3),
              MeanLuminance(night, h / 2, h, w / 3, 2 * w / 3) * 2 + 5);
}

}  // namespace
}  // namespace boleia

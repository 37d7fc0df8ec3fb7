// The cab view drawn for real through the game's own camera set-up: at noon the windscreen
// shows the bright day outside (the shell is hidden and the glass is clear), and the
// dashboard's needles and gear digits follow the controller.
#include <gtest/gtest.h>

#include "content/scenes/DrivingHud.h"
#include "content/vehicles/GameVehicles.h"
#include "controls/VehicleCameraController.h"
#include "platform/physics/physics.h"
#include "platform/render/image.h"
#include "platform/render/render_test_window.h"
#include "platform/render/scene3d.h"
#include "platform/sky/sky_lighting.h"
#include "support/test_world.h"
#include "truck/DashboardGauges.h"

namespace boleia::content {
namespace {

using namespace render::testing_support;

double Mean(const render::Image& image, int x0, int y0, int x1, int y1) {
    double sum = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) sum += PixelAt(image, x, y).Sum() / 3.0;
    return n ? sum / n : 0;
}

struct CabScene {
    GameObject* truck = nullptr;
    VehicleCameraController* rig = nullptr;
    SkyCalendar* calendar = nullptr;
};

CabScene BuildCabScene(World& world) {
    CabScene s;
    world.BeginBuild();
    GameObject* ground = world.CreateObject("Chao");
    ground->AddComponent<MeshFilter>()->mesh = MeshBuilder::Plane(400, 400);
    ground->AddComponent<MeshRenderer>()->sharedMaterials = {
        Colored("Standard", {0.30f, 0.45f, 0.20f, 1})};
    Light* sun = world.CreateObject("Sun")->AddComponent<Light>();
    GameObject* sky = world.CreateObject("Sky");
    s.calendar = sky->AddComponent<SkyCalendar>();
    s.calendar->minutesPerSecond = 0;
    s.calendar->SetTime(12, 0);
    auto* lighting = sky->AddComponent<SkyLighting>();
    lighting->calendar = s.calendar;
    lighting->sun = sun;
    s.truck = world.Instantiate(MakeGameVehicleTemplate("tractor_unit"), {0, 0.05f, 0},
                                QuaternionIdentity());
    s.rig = AddVehicleCamera(world);
    world.EndBuild();
    if (auto* rb = s.truck->GetComponent<Rigidbody>()) rb->isKinematic = true;
    s.rig->Iniciar(&s.truck->transform());
    s.rig->mode = VehicleCameraController::Mode::AttachTo;
    return s;
}

TEST(CabView, TheWindscreenShowsTheDayAtNoon) {
    constexpr int kW = 640, kH = 360;
    BOLEIA_OPEN_TEST_WINDOW(window, kW, kH);
    test::TestWorld tw;
    World& world = tw.world();
    Renderer3D::Attach(world, window.get());
    CabScene s = BuildCabScene(world);
    world.Frame(0.02f);
    render::Image cab = FrameAndCapture(world, kW, kH);
    std::string error;
    render::WritePNG("cab_view_noon.png", cab, &error);
    // Straight ahead, just above the horizon: sky and fields through the glass.
    const double windscreen = Mean(cab, kW * 2 / 5, kH * 2 / 5, kW * 3 / 5, kH / 2);
    EXPECT_GT(windscreen, 90) << "the windscreen region is not dark";
    // Over the driver's head the roof lining closes the cab: the top rows show no sky (the
    // camera's near plane must not cut the lining a hand above the eyes).
    int skyPixels = 0, topPixels = 0;
    for (int y = 0; y < kH / 8; ++y)
        for (int x = 0; x < kW; ++x, ++topPixels) {
            const Rgb p = PixelAt(cab, x, y);
            skyPixels += p.b > p.r + 40;
        }
    EXPECT_LT(skyPixels, topPixels / 10) << "the sky shows above the cab's roof lining";
    // The shell is hidden from the seat: the roof does not cover the view.
    Camera* eye = s.rig->gameObject().GetComponentInChildren<Camera>();
    ASSERT_NE(eye, nullptr);
    EXPECT_EQ(eye->cullingMask & (1u << kVehicleShellLayer), 0u);
}

TEST(CabView, TheDashboardFollowsTheController) {
    test::TestWorld tw;
    World& world = tw.world();
    CabScene s = BuildCabScene(world);
    auto* c = s.truck->GetComponent<VehicleController>();
    auto* gauges = s.truck->GetComponent<DashboardGauges>();
    ASSERT_NE(gauges, nullptr);
    Transform* speedNeedle = s.truck->transform().Find("Painel/MostradorVelocidade/Ponteiro");
    ASSERT_NE(speedNeedle, nullptr);
    c->externalInputs = true;

    struct Case {
        float speedKmh;
        int gear, direction;
        bool neutral;
        const char* label;
    };
    float lastAngle = -1e9f;
    for (Case k : {Case{0, 1, 1, true, "N"}, Case{30, 3, 1, false, "3"},
                   Case{70, 10, 1, false, "10"}, Case{5, -1, -1, false, "R"}}) {
        c->speed = k.speedKmh, c->currentGear = k.gear, c->direction = k.direction;
        c->NGear = k.neutral;
        gauges->LateUpdate();
        EXPECT_EQ(gauges->gear, k.label);
        EXPECT_FLOAT_EQ(gauges->speedKmh, k.speedKmh);
        if (k.direction > 0) {
            // Clockwise as the speed grows: the local Z angle falls.
            float angle = speedNeedle->localEulerAngles().z;
            if (angle > 180) angle -= 360;
            if (lastAngle > -1e8f && k.speedKmh > 0) {
                EXPECT_LT(angle, lastAngle) << k.label;
            }
            lastAngle = angle;
        }
    }
    // The gear digits: "10" lights segments b and c of the tens (a one), not its middle bar.
    c->currentGear = 10, c->direction = 1, c->NGear = false;
    gauges->LateUpdate();
    auto shows = [&](const char* segment) {
        Transform* t = s.truck->transform().Find(std::string("Painel/Marcha/") + segment);
        return t && t->gameObject().GetComponent<MeshRenderer>()->sharedMaterial()->name ==
                        "PainelDigito";
    };
    EXPECT_TRUE(shows("Dezena/S1"));
    EXPECT_TRUE(shows("Dezena/S2"));
    EXPECT_FALSE(shows("Dezena/S6"));
    EXPECT_TRUE(shows("Unidade/S0"));
    EXPECT_FALSE(shows("Unidade/S6"));
    EXPECT_EQ(DashboardGauges::SegmentsOf('1'), 0x06);
    EXPECT_EQ(DashboardGauges::SegmentsOf('0'), 0x3f);
    EXPECT_EQ(DashboardGauges::SegmentsOf('R'), 0x50);
    c->fuelTank = c->fuelTankCapacity / 4;
    gauges->LateUpdate();
    EXPECT_NEAR(gauges->fuelFraction, 0.25f, 1e-4f);
}

}  // namespace
}  // namespace boleia::content

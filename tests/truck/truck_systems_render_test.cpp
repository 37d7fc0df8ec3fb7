// The truck systems drawn for real: a lifted axle hangs its wheels above the road, and at
// night the head lamps and the beacon light up what is around the truck.
#include <gtest/gtest.h>

#include "content/vehicles/GameVehicles.h"
#include "platform/physics/physics.h"
#include "platform/render/image.h"
#include "platform/render/render_test_window.h"
#include "platform/render/scene3d.h"
#include "support/test_world.h"
#include "truck/AxleSuspensionController.h"
#include "truck/Giroflex.h"

namespace boleia::content {
namespace {

using namespace render::testing_support;

constexpr int kW = 640, kH = 360;

// Both pointers refer to objects owned by the World passed to BuildYard, so a Yard is good only
// while that world lives.
struct Yard {
    GameObject* truck = nullptr;
    Light* sun = nullptr;
};

Yard BuildYard(World& world, Vector3 eye, Vector3 look) {
    Yard y;
    world.BeginBuild();
    GameObject* ground = world.CreateObject("Chao");
    ground->AddComponent<MeshFilter>()->mesh = MeshBuilder::Plane(200, 200);
    ground->AddComponent<MeshRenderer>()->sharedMaterials = {
        Colored("Standard", {0.35f, 0.35f, 0.36f, 1})};
    // The box is 1 thick and centred at -0.5, so its top face lies at -0.5 + 0.5 = 0, level with
    // the object's origin.
    auto* floor = ground->AddComponent<BoxCollider>();
    floor->size = {200, 1, 200};
    floor->center = {0, -0.5f, 0};
    y.sun = AddSun(world, {50, 30, 0}, 1);
    Camera* cam = AddCamera(world, eye, {0.02f, 0.02f, 0.05f, 1});
    cam->gameObject().tag = "MainCamera";
    cam->transform().LookAt(look);
    y.truck = world.Instantiate(MakeGameVehicleTemplate("tractor_unit"), {0, 0.2f, 0},
                                QuaternionIdentity());
    world.EndBuild();
    y.truck->GetComponent<VehicleController>()->externalInputs = true;
    return y;
}

// Gives the world height of a wheel's visible model, or -1 when the path is not found. If wheel 4
// were missing, its before and after readings would both be -1, and the difference of 0 would fail
// the check that it rose.
float WheelHeight(GameObject* truck, int wheel) {
    Transform* m = truck->transform().Find("Wheels/Wheel" + std::to_string(wheel) + "/Model");
    return m ? m->position().y : -1;
}

TEST(TruckSystemsRender, ALiftedAxleHangsItsWheelsAboveTheRoad) {
    BOLEIA_OPEN_TEST_WINDOW(window, kW, kH);
    test::TestWorld tw{0.02f};
    World& world = tw.world();
    Renderer3D::Attach(world, window.get());
    Yard y = BuildYard(world, {7, 0.5f, -2.5f}, {0, 0.6f, -1.8f});
    // The truck is spawned 0.2 up, so 75 steps of 0.02 s let it come to rest before its wheel
    // height is taken as the baseline.
    tw.StepSeconds(1.5f);
    auto* s = y.truck->GetComponent<AxleSuspensionController>();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->axles.size(), 3u);
    const float before = WheelHeight(y.truck, 4);
    s->SubirEixo(2);  // the rear axle
    tw.StepSeconds(2);
    render::Image image = FrameAndCapture(world, kW, kH);
    std::string error;
    // The picture is for looking at; error is not checked, so a failed write does not fail the
    // test.
    render::WritePNG("truck_raised_axle.png", image, &error);
    EXPECT_GT(WheelHeight(y.truck, 4) - before, 0.2f) << "the lifted wheel rose";
    // Comparing with a wheel that stays down rules out the whole truck having risen.
    EXPECT_GT(WheelHeight(y.truck, 4) - WheelHeight(y.truck, 2), 0.2f)
        << "above the wheel of the axle in front";
    auto* wc =
        y.truck->transform().Find("Wheels/Wheel4")->gameObject().GetComponent<WheelCollider>();
    EXPECT_FALSE(wc->isGrounded());
}

TEST(TruckSystemsRender, AtNightTheHeadLampsAndTheBeaconLightTheYard) {
    BOLEIA_OPEN_TEST_WINDOW(window, kW, kH);
    test::TestWorld tw{0.02f};
    World& world = tw.world();
    Renderer3D::Attach(world, window.get());
    Yard y = BuildYard(world, {7, 6, -9}, {0, 0.5f, 6});
    y.sun->intensity = 0.03f;
    tw.StepSeconds(1);
    // Returns the mean of the pixel sums over the 640 x 360 frame, along with the image, so one
    // number stands for how bright the yard is.
    auto lit = [&] {
        render::Image img = FrameAndCapture(world, kW, kH);
        double sum = 0;
        for (int yy = 0; yy < kH; ++yy)
            for (int x = 0; x < kW; ++x) sum += PixelAt(img, x, yy).Sum();
        return std::pair{sum / (kW * kH), img};
    };
    // The three captures must stay in this order, since each adds a light source to the one
    // before. With a dark mean of 0.10, the beams must pass 0.12, and the beacon must then pass
    // 1.02 times whatever the beams gave.
    auto [dark, darkImage] = lit();
    auto* c = y.truck->GetComponent<VehicleController>();
    c->lowBeamHeadLightsOn = true;
    tw.StepSeconds(0.2f);
    auto [beams, beamsImage] = lit();
    // This is a toggle, so the test relies on the beacon being off in the two earlier captures.
    y.truck->GetComponent<Giroflex>()->ToggleEstado();
    tw.StepSeconds(0.3f);
    auto [beacon, beaconImage] = lit();
    std::string error;
    render::WritePNG("truck_night_dark.png", darkImage, &error);
    render::WritePNG("truck_night_beams.png", beamsImage, &error);
    render::WritePNG("truck_night_beacon.png", beaconImage, &error);
    EXPECT_GT(beams, dark * 1.2) << "the beams light the road ahead";
    EXPECT_GT(beacon, beams * 1.02) << "the beacon adds its glow";
}

}  // namespace
}  // namespace boleia::content

// VehicleCameraController and its cab, orbit and roadside modes, BuscarCameraMainAtiva.
#include <gtest/gtest.h>

#include <cmath>

#include "content/scenes/DrivingHud.h"
#include "controls/BuscarCameraMainAtiva.h"
#include "controls/VehicleCameraController.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/render/mesh_renderer.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_settings.h"
#include "support/test_world.h"

namespace boleia {
namespace {

using Mode = VehicleCameraController::Mode;

// SetUp builds a camera rig with its eye as a child, and a truck with the named points the rig
// looks for: a pivot for the outside views, a seat point, hands and a driver with a body. Iniciar
// is left to the tests, so that they can change the scene or the rig before it searches.
struct CameraTest : ::testing::Test {
    AudioMixer mixer;  // outlives the world, whose teardown still writes the exterior mix
    test::TestWorld t;
    VehicleCameraController* rig = nullptr;
    Camera* camera = nullptr;
    GameObject* truck = nullptr;
    GameObject *pivot = nullptr, *cab = nullptr, *hands = nullptr, *driver = nullptr,
               *body = nullptr;

    void SetUp() override {
        GameObject* r = t.world().CreateObject("CameraVeiculo");
        GameObject* eye = t.world().CreateObject("MainCamera", &r->transform());
        eye->tag = "MainCamera";
        camera = eye->AddComponent<Camera>();
        rig = r->AddComponent<VehicleCameraController>();
        rig->audioMixer = &mixer;

        truck = t.world().CreateObject("Caminhao");
        truck->tag = "Truck";
        pivot = t.world().CreateObject("PivotCam", &truck->transform());
        pivot->transform().localPosition = {0, 1.5f, 0};
        GameObject* interior = t.world().CreateObject("Interior", &truck->transform());
        cab = t.world().CreateObject("CamInterna", &interior->transform());
        cab->transform().localPosition = {-0.5f, 2.2f, 2.5f};
        hands = t.world().CreateObject("Hands", &interior->transform());
        driver = t.world().CreateObject("Driver", &interior->transform());
        // Left inactive so that a test can see Iniciar switch it on.
        driver->SetActive(false);
        body = t.world().CreateObject("Corpo", &driver->transform());
        body->AddComponent<MeshRenderer>();
        t.Step();
    }
    // Starts from NaN, which equals nothing, so a value the mixer did not supply fails the
    // comparison. Starting from 0 would pass for the exterior volume, which is 0.
    float Volume() const {
        float v = NAN;
        mixer.GetFloat("MasterVolume", &v);
        return v;
    }
    float Lowpass() const {
        float v = NAN;
        mixer.GetFloat("MasterLowpass", &v);
        return v;
    }
    // Press and release get a frame each, so a second call is seen as a new key press and not as a
    // key still held.
    void PressC() {
        t.input().QueueKey("C", true);
        t.Step();
        t.input().QueueKey("C", false);
        t.Step();
    }
};

TEST_F(CameraTest, IniciarFindsTheNamedPointsAndStartsOutside) {
    // NaN can stand for "not written yet" because no real volume equals it, not even the exterior
    // value 0.
    EXPECT_TRUE(std::isnan(rig->lastMasterVol)) << "nothing written before Iniciar";
    rig->Iniciar(&truck->transform());
    EXPECT_EQ(rig->target.get(), &pivot->transform());
    EXPECT_EQ(rig->attachTo.attachTarget.get(), &cab->transform());
    EXPECT_EQ(rig->cachedHands.get(), &hands->transform());
    EXPECT_TRUE(driver->activeSelf()) << "the driver is made active";
    EXPECT_EQ(rig->mode, Mode::MouseOrbit);
    // The first application always writes the exterior mix.
    EXPECT_FLOAT_EQ(Volume(), 0);
    EXPECT_FLOAT_EQ(Lowpass(), 22000);
    EXPECT_FLOAT_EQ(rig->lastMasterVol, 0);
    EXPECT_FALSE(hands->activeSelf());
    EXPECT_TRUE(body->activeSelf());
}

TEST_F(CameraTest, WithoutPivotTheRootIsTheTarget) {
    t.world().Destroy(pivot);
    // The frame lets the destruction finish, so Iniciar no longer finds the pivot by name.
    t.Step();
    rig->Iniciar(&truck->transform());
    EXPECT_EQ(rig->target.get(), &truck->transform());
}

// Iniciar starts in the orbit, so three presses pass through roadside and cab and end where they
// began. Outside, the body is shown and the hands are hidden; the cab swaps them. The driver
// object stays active throughout, and only its body child is switched.
TEST_F(CameraTest, TheKeyCyclesTheModesAndTheCabWritesTheInteriorMix) {
    rig->Iniciar(&truck->transform());
    struct Step {
        Mode mode;
        float volume, lowpass;
        bool handsShown;
    } cycle[] = {{Mode::LookAt, 0, 22000, false},
                 {Mode::AttachTo, -10, 3000, true},
                 {Mode::MouseOrbit, 0, 22000, false}};
    for (const Step& s : cycle) {
        PressC();
        EXPECT_EQ(rig->mode, s.mode);
        EXPECT_FLOAT_EQ(Volume(), s.volume) << int(s.mode);
        EXPECT_FLOAT_EQ(Lowpass(), s.lowpass) << int(s.mode);
        EXPECT_EQ(hands->activeSelf(), s.handsShown) << int(s.mode);
        EXPECT_EQ(body->activeSelf(), !s.handsShown) << int(s.mode);
        EXPECT_TRUE(driver->activeSelf());
    }
}

TEST_F(CameraTest, DisabledItIgnoresTheCycleAndEnabledItReturnsToTheOrbit) {
    rig->Iniciar(&truck->transform());
    // Two changes lead from the orbit through the roadside view to the cab, the one mode with its
    // own sound mix, so a return to the exterior mix can be noticed.
    rig->NextCameraMode();
    rig->NextCameraMode();
    t.Step();
    ASSERT_EQ(rig->mode, Mode::AttachTo);
    rig->SetEnabled(false);
    // No frame runs between disabling and this check: the exterior state has to be applied by
    // SetEnabled itself. The mode stays on the cab until the rig is enabled again.
    EXPECT_FLOAT_EQ(Volume(), 0) << "disabling applies the exterior state";
    rig->NextCameraMode();
    EXPECT_EQ(rig->mode, Mode::AttachTo);
    rig->SetEnabled(true);
    EXPECT_EQ(rig->mode, Mode::MouseOrbit);
    t.Step();
    EXPECT_FLOAT_EQ(Lowpass(), 22000);
}

// The cab view takes the occluded layers out of the camera's own mask: 0xff without bit 3 is 0xf7.
// The full mask has to come back on leaving, or those layers would stay invisible outside. The
// focal length changes with the view too, 7 in the cab and 12 in the orbit.
TEST_F(CameraTest, CabViewHidesTheOccludedLayersAndRestoresThemOutside) {
    camera->cullingMask = 0xffu;
    rig->attachTo.occludedLayer = 1u << 3;
    rig->Iniciar(&truck->transform());
    rig->mode = Mode::AttachTo;
    t.Step();
    EXPECT_EQ(camera->cullingMask, 0xffu & ~(1u << 3));
    EXPECT_FLOAT_EQ(camera->focalLength, 7);
    EXPECT_NEAR(glm::length(rig->transform().position() - cab->transform().position()), 0, 1e-4);
    rig->mode = Mode::MouseOrbit;
    t.Step();
    EXPECT_EQ(camera->cullingMask, 0xffu);
    EXPECT_FLOAT_EQ(camera->focalLength, 12);
}

TEST_F(CameraTest, LookingFarLeftInTheCabLeansToTheWindow) {
    rig->Iniciar(&truck->transform());
    rig->mode = Mode::AttachTo;
    t.Step();
    // -60 is past the angle that triggers the lean, and -50 further down is not. The lean adds up
    // to -25 degrees of yaw, so the view ends at -60 - 25 = -85, which reads as 275 in Euler
    // angles, and the head moves 0.4 m left and 0.2 m back.
    rig->attachTo.m_orbitX = -60;
    t.Step();
    // One frame at rate 5 per second moves 1/12 of the way.
    EXPECT_NEAR(rig->attachTo.extraYaw, -25.f / 12, 1e-3);
    // At 1/12 of the remaining way per frame, 180 frames leave far less than the tolerance.
    t.StepSeconds(3);
    EXPECT_NEAR(rig->attachTo.extraYaw, -25, 1e-2);
    Vector3 expected = cab->transform().position() + Vector3(-0.4f, 0, -0.2f);
    EXPECT_NEAR(glm::length(rig->transform().position() - expected), 0, 1e-3);
    EXPECT_NEAR(rig->transform().eulerAngles().y, 360 - 85, 0.05);
    rig->attachTo.m_orbitX = -50;  // short of the trigger: back to the seat
    t.StepSeconds(3);
    EXPECT_NEAR(glm::length(rig->attachTo.currentOffset), 0, 1e-3);
}

TEST_F(CameraTest, TwoQuickTapsOnTheCabAreaRecentreTheView) {
    auto* pad = t.world().CreateObject("AreaCamera")->AddComponent<Touchpad>();
    rig->attachTo.orbitArea = pad;
    rig->Iniciar(&truck->transform());
    rig->mode = Mode::AttachTo;
    t.Step();
    auto tap = [&] {
        t.input().QueueMouseButton(0, true);
        t.Step();
        t.input().QueueMouseButton(0, false);
        t.Step();
    };
    t.StepSeconds(1);  // the last tap time starts at 0
    // The pad is told directly that it is held, while the taps come from the mouse button.
    pad->OnPress(true);
    rig->attachTo.m_orbitX = 40;
    rig->attachTo.m_orbitY = 10;
    tap();
    t.StepSeconds(0.5f);  // too slow: no re-centring
    tap();
    EXPECT_FLOAT_EQ(rig->attachTo.m_orbitX, 40);
    // The slow tap before this one did not recentre the view, but it still counts as the first of
    // a new pair.
    tap();  // 2 frames after the last: quick
    EXPECT_FLOAT_EQ(rig->attachTo.m_orbitX, 0);
    EXPECT_FLOAT_EQ(rig->attachTo.m_orbitY, 0);
}

TEST_F(CameraTest, OrbitStandsFartherBackBehindTheTrailerThanBesideIt) {
    GameObject* trailer = t.world().CreateObject("Carreta");
    trailer->tag = "Trailer";
    rig->Iniciar(&truck->transform());
    // SetTrailer takes no argument, so the trailer has to be in the world before the call. The
    // extra distance is 15 less 20 %, or 12, on top of the base 10: the orbit settles at 22 behind
    // the trailer.
    rig->mouseOrbit.SetTrailer();
    EXPECT_TRUE(rig->mouseOrbit.isTrailerAttached);
    EXPECT_FLOAT_EQ(rig->mouseOrbit._distance, 15 - 15 * 0.2f);
    t.StepSeconds(4);
    float behind = rig->mouseOrbit.m_orbitDistance;
    EXPECT_NEAR(behind, 10 + 12, 0.1) << "in line with the trailer: 80 % extra";
    // Turned across the truck's heading, the trailer no longer lies in the line of view, and the
    // extra distance fades to nothing over the next seconds.
    trailer->transform().SetEulerAngles({0, 90, 0});
    t.StepSeconds(4);
    EXPECT_NEAR(rig->mouseOrbit.m_orbitDistance, 10, 0.1) << "beside it: no extra";
    rig->mouseOrbit.ClearTrailer();
    EXPECT_FALSE(rig->mouseOrbit.trailer);
    // With the trailer gone, SetTrailer must also clear the extra distance, or the orbit would
    // keep standing back for nothing.
    t.world().Destroy(trailer);
    t.Step();
    rig->mouseOrbit.SetTrailer();
    EXPECT_FALSE(rig->mouseOrbit.isTrailerAttached);
    EXPECT_FLOAT_EQ(rig->mouseOrbit._distance, 0);
}

TEST_F(CameraTest, OrbitFollowsTheTrucksHeading) {
    rig->Iniciar(&truck->transform());
    truck->transform().SetEulerAngles({0, 120, 0});
    t.StepSeconds(4);
    EXPECT_NEAR(rig->mouseOrbit.wantedYawRotationAngle, 120, 0.5);
    // Height is dropped from the vector, so only the compass direction from camera to pivot is
    // compared. A dot product above 0.99 means within about 8 degrees of the truck's forward.
    Vector3 back = pivot->transform().position() - rig->transform().position();
    EXPECT_GT(glm::dot(glm::normalize(Vector3(back.x, 0, back.z)), truck->transform().forward()),
              0.99f)
        << "the camera stays behind the truck";
}

TEST_F(CameraTest, AWallPullsTheOrbitInButNeverBelowTheMinimumDistance) {
    // The camera is a ball of collisionRadius: it stops that far short of the wall's face, and a
    // wall whose edge stands just beside the line of sight (a corner) stops it too.
    const float r = 0.3f;
    struct Case {
        float wallX, wallZ;  // centre of a 20 m wide, 0.5 m thick wall
        float distance;      // the distance the orbit settles at
    } cases[] = {
        {0, -7, (6.75f - r) * 1.0072f},  // straight behind: the ball's centre 0.3 m off the face
        {0, -2, 5},                      // too close: the request never drops below minDistance
        {10.15f, -7, 6.54f},  // a corner 0.15 m beside the line: a thin ray would pass it
    };
    for (const Case& c : cases) {
        GameObject* wall = t.world().CreateObject("Muro");
        wall->AddComponent<BoxCollider>()->size = {20, 20, 0.5f};
        wall->transform().localPosition = {c.wallX, 1.5f, c.wallZ};
        rig->Iniciar(&truck->transform());
        rig->mouseOrbit.initialY = 0;
        // The wall of the case before has shortened the distance, so each case asks for 10 again
        // before the orbit settles.
        rig->mouseOrbit.distance = 10;
        rig->mouseOrbit.m_orbitY = rig->mouseOrbit.y = 0;
        t.StepSeconds(1);
        EXPECT_NEAR(rig->mouseOrbit.distance, c.distance, 0.15) << c.wallX << " " << c.wallZ;
        // Left out for the corner: there the ball touches the wall's edge and not its face, and
        // its centre may come nearer to the plane of the face than its radius. At 6.54 it is 0.21
        // m away, which would fail this check.
        if (c.wallX == 0) {
            // The distance field and the place where the rig stands are separate. With the wall at
            // -2 the field stays at the minimum of 5, yet the rig must still stand in front of z =
            // -1.47, on the truck's side of the wall.
            EXPECT_GT(rig->transform().position().z, c.wallZ + 0.25f + r - 0.02f)
                << "the ball stays clear of the face";
        }
        t.world().Destroy(wall);
        t.Step();
    }
}

TEST_F(CameraTest, RoadsideViewJumpsAheadOnceTheTruckIsFarAway) {
    rig->Iniciar(&truck->transform());
    rig->mode = Mode::LookAt;
    // An odd value set beforehand shows that leaving the roadside view gives back the earlier
    // field of view and not a fixed one.
    camera->fieldOfView = 55;
    t.Step();
    EXPECT_FLOAT_EQ(camera->fieldOfView, 40);
    truck->transform().localPosition = {0, 0, 500};
    t.Step(2);
    Vector3 offset = rig->transform().position() - pivot->transform().position();
    // The new spot is 70 m ahead, 5 m up and at most 15 m to the side, so at most about 72 m from
    // the pivot, which agrees with the limit of 80 below.
    EXPECT_NEAR(offset.z, 70, 1e-3) << "ahead of the truck along its heading";
    EXPECT_NEAR(offset.y, 5, 1e-3);
    EXPECT_LE(std::abs(offset.x), 15.f);
    EXPECT_LT(rig->lookAt.dist, 80);
    rig->mode = Mode::MouseOrbit;
    t.Step();
    EXPECT_FLOAT_EQ(camera->fieldOfView, 55) << "field of view given back";
}

// Three cameras compete: one tagged but disabled, one enabled but without the tag, and one with
// both. Only the last may be chosen.
TEST(BuscarCameraMainAtivaTest, PointsInstancingAtTheActiveMainCamera) {
    test::TestWorld t;
    auto* manager = t.world().CreateObject("Instancing")->AddComponent<GpuInstancingManager>();
    GameObject* off = t.world().CreateObject("Desligada");
    off->tag = "MainCamera";
    off->AddComponent<Camera>()->SetEnabled(false);
    GameObject* other = t.world().CreateObject("Espelho");
    other->AddComponent<Camera>();
    GameObject* main = t.world().CreateObject("Principal");
    main->tag = "MainCamera";
    Camera* want = main->AddComponent<Camera>();
    auto* finder = t.world().CreateObject("Busca")->AddComponent<BuscarCameraMainAtiva>();
    finder->gpuInstancing = manager;
    t.Step();
    EXPECT_EQ(finder->cameraEncontrada.get(), want);
    EXPECT_EQ(manager->renderCamera.get(), want);
    main->SetActive(false);
    // Asked directly, without a frame. The untagged camera is still enabled, but it must not be
    // taken as a substitute.
    EXPECT_EQ(finder->ObterCameraMainAtiva(), nullptr);
}

TEST(DrivingHudTest, BuildsOneRigWithTheWorldMixAndTheCameraButton) {
    test::TestWorld t;
    AddDrivingHud(t.world(), &CreateCanvas(t.world(), "HudCanvas")->transform());
    // The driving screen has been added already, so this call must return the rig that a search of
    // the world finds.
    EXPECT_EQ(AddVehicleCamera(t.world()), t.world().FindObjectOfType<VehicleCameraController>());
    auto* rig = t.world().FindObjectOfType<VehicleCameraController>();
    EXPECT_EQ(rig->audioMixer, &AudioSystem::Of(t.world()).mixer());
    GameObject* truck = t.world().CreateObject("Caminhao");
    // This truck has no named points at all, so its root serves as the target, and Iniciar has to
    // cope without cab, hands or driver.
    rig->Iniciar(&truck->transform());
    t.Step();
    GameObject* button = t.world().Find("HudCanvas/ControlesMoveis/NextCameraMode");
    ASSERT_NE(button, nullptr);
    button->GetComponent<Button>()->Press();
    t.Step();
    // One press goes from the orbit to the roadside view, the same step the C key takes.
    EXPECT_EQ(rig->mode, Mode::LookAt);
    EXPECT_TRUE(t.world().FindWithTag("MainCamera"));
    VehicleSettings::Reset();  // the driving screen switched mobile control on for the process
}

}  // namespace
}  // namespace boleia

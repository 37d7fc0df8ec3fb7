// `couple` in touch-only play: the robot driver backs the tractor under the trailer with
// fingers on the driving screen's pedals and wheel or steering buttons (the brake pedal engages
// reverse from rest and backs the truck, the parking brake holds each stop), never through the
// truck's own inputs, and the trailer is let go again from the screen's uncouple button.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "content/scenes/DrivingHud.h"
#include "content/vehicles/VehicleTemplates.h"
#include "controls/MobileButtons.h"
#include "platform/automation/drive_commands.h"
#include "platform/automation/script_driver.h"
#include "platform/automation/touch_driver.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle_settings.h"
#include "platform/vehicle/vehicle_trailer.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Where the tractor starts, and the driving layout it is backed with ("MobileControllerIndex":
// 1 the left / right buttons, 2 the steering wheel).
struct CoupleStart {
    const char* name;
    Vector3 at;
    int controllerIndex;
};

struct TouchCouple : ::testing::TestWithParam<CoupleStart> {
    test::TestWorld tw{0.02f};
    ScriptDriver driver;
    std::string output;

    void SetUp() override {
        VehicleSettings::Reset();
        VehicleInputs::Mobile() = {};
        RegisterDriveCommands();
        driver.print = [this](const std::string& line) { output += line + "\n"; };
    }
    void TearDown() override {
        VehicleSettings::Reset();
        VehicleInputs::Mobile() = {};
    }
};

TEST_P(TouchCouple, BacksUnderTheTrailerWithFingersAndLetsItGoFromItsButton) {
    World& w = tw.world();
    GameObject* ground = w.CreateObject("Ground");
    auto* box = ground->AddComponent<BoxCollider>();
    box->size = Vector3(1000, 2, 1000);
    box->center = Vector3(0, -1, 0);
    auto trailerDef = content::FindVehicleDefinition("semi_trailer_2axle");
    auto truckDef = content::FindVehicleDefinition("tractor_unit");
    ASSERT_TRUE(trailerDef && truckDef);
    GameObject* t = w.Instantiate(content::MakeTrailerPrefab(*trailerDef, 10000), {0, 0.2f, -5},
                                  QuaternionIdentity());
    t->tag = "Trailer";
    auto* trailer = t->GetComponent<VehicleTrailer>();
    GameObject* o = w.Instantiate(content::MakeVehiclePrefab(*truckDef),
                                  GetParam().at + Vector3(0, 0.2f, 0), QuaternionIdentity());
    o->tag = VehicleSettings::Get().playerVehicleTag;
    auto* truck = o->GetComponent<VehicleController>();
    VehicleSceneManager::Of(w).RegisterPlayerVehicle(truck);
    tw.store().SetInt("MobileControllerIndex", GetParam().controllerIndex);
    Transform* hud = &CreateCanvas(w, "HudCanvas")->transform();
    AddDrivingHud(w, hud);
    tw.input().touchOnly = true;
    tw.StepSeconds(1);
    truck->StartEngine();
    w.FindObjectOfType<MobileButtons>()->ToggleParkBrake();  // engaged when the controls start

    bool ownInputs = false;
    auto run = [&](const std::string& script, float seconds) {
        ASSERT_TRUE(driver.LoadText(script));
        for (int i = 0, n = int(seconds / 0.02f); i < n; ++i) {
            tw.Step();
            ownInputs = ownInputs || truck->externalInputs;
            if (!driver.Step(w)) break;
        }
    };
    run("couple 150\n", 160);
    EXPECT_EQ(driver.failed(), 0) << output;
    EXPECT_TRUE(trailer->attached) << output;
    EXPECT_FALSE(ownInputs) << "driven through the screen only";
    EXPECT_LT(truck->speed, 0.6f);
    EXPECT_TRUE(w.FindObjectOfType<MobileButtons>()->ParkBrake)
        << "the stop is held with the parking brake (in gear the idling engine creeps)";

    run("click HudCanvas/ControlesMoveis/DetachTrailer\nwait 2\n", 3);
    EXPECT_EQ(driver.failed(), 0) << output;
    EXPECT_FALSE(trailer->attached);
    EXPECT_FALSE(truck->trailerCoupled);
    EXPECT_LT(truck->speed, 0.6f) << "still standing";
}

INSTANTIATE_TEST_SUITE_P(
    Starts, TouchCouple,
    ::testing::Values(CoupleStart{"LinedUpAheadWithTheWheel", Vector3(0, 0, 20), 2},
                      CoupleStart{"BesideWithTheWheel", Vector3(14, 0, -4), 2},
                      CoupleStart{"LinedUpAheadWithTheButtons", Vector3(0, 0, 20), 1},
                      CoupleStart{"BesideWithTheButtons", Vector3(14, 0, -4), 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The fingers alone, on the left / right buttons layout: the held side follows the wheels, so
// they settle at the wanted steer (not at full lock or straight, as pulses of a fixed share
// would leave them); a firm stop at a crawl taps the parking brake on, and a wish to drive
// taps it off before the accelerator is pressed.
TEST_F(TouchCouple, ButtonsHoldTheWantedSteerAndTheParkingBrakeHoldsTheStop) {
    World& w = tw.world();
    GameObject* ground = w.CreateObject("Ground");
    auto* box = ground->AddComponent<BoxCollider>();
    box->size = Vector3(1000, 2, 1000);
    box->center = Vector3(0, -1, 0);
    auto truckDef = content::FindVehicleDefinition("tractor_unit");
    ASSERT_TRUE(truckDef);
    GameObject* o =
        w.Instantiate(content::MakeVehiclePrefab(*truckDef), {0, 0.2f, 0}, QuaternionIdentity());
    o->tag = VehicleSettings::Get().playerVehicleTag;
    auto* truck = o->GetComponent<VehicleController>();
    VehicleSceneManager::Of(w).RegisterPlayerVehicle(truck);
    tw.store().SetInt("MobileControllerIndex", 1);
    AddDrivingHud(w, &CreateCanvas(w, "HudCanvas")->transform());
    tw.input().touchOnly = true;
    tw.StepSeconds(1);
    truck->StartEngine();
    auto* buttons = w.FindObjectOfType<MobileButtons>();
    ASSERT_TRUE(buttons->ParkBrake) << "engaged when the controls start";
    ASSERT_TRUE(buttons->leftButton->gameObject().activeInHierarchy());

    TouchDriver hands;
    hands.Follow(truck);
    auto speedMs = [&] { return truck->speed / 3.6f; };
    for (float wanted : {0.4f, -0.25f, 0.7f, 0.f}) {
        float worst = 0;
        for (int i = 0; i < 150; ++i) {  // 3 s, standing on the parking brake
            hands.Apply(w, 0, 0, wanted, speedMs(), 0.02f);
            tw.Step();
            if (i >= 75) worst = std::max(worst, std::abs(truck->steerInput - wanted));
        }
        EXPECT_LT(worst, 0.08f) << "asked for steer " << wanted;
    }

    for (int i = 0; i < 100; ++i) {  // 2 s of throttle: the parking brake comes off first
        hands.Apply(w, 0.6f, 0, 0, speedMs(), 0.02f);
        tw.Step();
    }
    EXPECT_FALSE(buttons->ParkBrake);
    EXPECT_GT(truck->speed, 3.f);
    for (int i = 0; i < 250; ++i) {  // a firm stop
        hands.Apply(w, 0, 1, 0, speedMs(), 0.02f);
        tw.Step();
    }
    EXPECT_TRUE(buttons->ParkBrake);
    EXPECT_EQ(truck->direction, 1) << "stopped in drive: the brake was up before 3 km/h";
    hands.LiftAll();
    tw.StepSeconds(3);
    EXPECT_LT(truck->speed, 0.3f) << "held, not creeping";
}

TEST_F(TouchCouple, RefusesWhatOnlyThePlayerMaySwitch) {
    World& w = tw.world();
    auto trailerDef = content::FindVehicleDefinition("semi_trailer_2axle");
    auto truckDef = content::FindVehicleDefinition("tractor_unit");
    ASSERT_TRUE(trailerDef && truckDef);
    w.Instantiate(content::MakeTrailerPrefab(*trailerDef, 0), {0, 0.2f, -5}, QuaternionIdentity())
        ->tag = "Trailer";
    GameObject* o =
        w.Instantiate(content::MakeVehiclePrefab(*truckDef), {0, 0.2f, 20}, QuaternionIdentity());
    o->tag = VehicleSettings::Get().playerVehicleTag;
    auto* truck = o->GetComponent<VehicleController>();
    tw.input().touchOnly = true;
    tw.Step();
    struct Case {
        void (*set)(VehicleController&);
        const char* says;
    } cases[] = {
        {[](VehicleController& v) { v.KillEngine(); }, "the engine is off"},
        {[](VehicleController& v) {
             v.StartEngine();
             v.automaticGear = false;
         },
         "needs the automatic gearbox"},
        {[](VehicleController& v) {
             v.automaticGear = true;
             v.NGear = true;
         },
         "in neutral"},
    };
    for (const Case& c : cases) {
        c.set(*truck);
        output.clear();
        ASSERT_TRUE(driver.LoadText("couple 5\n"));
        for (int i = 0; i < 5 && driver.Step(w); ++i) tw.Step();
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
        EXPECT_FALSE(truck->externalInputs);
    }
}

}  // namespace
}  // namespace boleia

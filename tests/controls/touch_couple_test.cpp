// `couple` in touch-only play: the robot driver backs the tractor under the trailer with
// fingers on the driving screen's pedals and wheel (the brake pedal engages reverse from rest
// and backs the truck), never through the truck's own inputs, and the trailer is let go again
// from the screen's uncouple button.
#include <gtest/gtest.h>

#include "content/scenes/DrivingHud.h"
#include "content/vehicles/VehicleTemplates.h"
#include "controls/MobileButtons.h"
#include "platform/automation/drive_commands.h"
#include "platform/automation/script_driver.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle_settings.h"
#include "platform/vehicle/vehicle_trailer.h"
#include "support/test_world.h"

namespace boleia {
namespace {

struct TouchCouple : ::testing::TestWithParam<std::pair<const char*, Vector3>> {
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
                                  GetParam().second + Vector3(0, 0.2f, 0), QuaternionIdentity());
    o->tag = VehicleSettings::Get().playerVehicleTag;
    auto* truck = o->GetComponent<VehicleController>();
    VehicleSceneManager::Of(w).RegisterPlayerVehicle(truck);
    tw.store().SetInt("MobileControllerIndex", 2);  // the steering wheel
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

    run("click HudCanvas/ControlesMoveis/DetachTrailer\nwait 0.2\n", 2);
    EXPECT_EQ(driver.failed(), 0) << output;
    EXPECT_FALSE(trailer->attached);
    EXPECT_FALSE(truck->trailerCoupled);
}

INSTANTIATE_TEST_SUITE_P(Starts, TouchCouple,
                         ::testing::Values(std::pair{"LinedUpAhead", Vector3(0, 0, 20)},
                                           std::pair{"Beside", Vector3(14, 0, -4)}),
                         [](const auto& info) { return std::string(info.param.first); });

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

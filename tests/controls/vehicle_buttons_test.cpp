// The truck's switches on the driving screen (VehicleButtons): lamps, indicators, hazard,
// engine and uncoupling, each a button that acts on the active player vehicle, so that a phone
// player needs no key.
#include <gtest/gtest.h>

#include "content/scenes/DrivingHud.h"
#include "controls/VehicleButtons.h"
#include "platform/physics/configurable_joint.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_settings.h"
#include "platform/vehicle/vehicle_trailer.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Each test calls Build itself, so one of them can leave the truck out; Switch and Press use hud
// and work only after Build. VehicleSettings is static and shared by the whole process, so it is
// reset on both sides of a test to keep one test's settings out of the next.
struct TruckSwitches : ::testing::Test {
    test::TestWorld t;
    VehicleController* truck = nullptr;
    Transform* hud = nullptr;

    void SetUp() override { VehicleSettings::Reset(); }
    void TearDown() override { VehicleSettings::Reset(); }
    // The truck is registered as the player vehicle before the screen is built. There is no ground
    // in this world, so the body is kinematic and stays put instead of falling. The two frames at
    // the end let the new controls start before a test presses them.
    void Build(bool withTruck = true) {
        if (withTruck) {
            GameObject* o = t.world().CreateObject("Caminhao");
            o->tag = "Truck";
            o->AddComponent<Rigidbody>()->isKinematic = true;
            truck = o->AddComponent<VehicleController>();
            VehicleSceneManager::Of(t.world()).RegisterPlayerVehicle(truck);
        }
        hud = &CreateCanvas(t.world(), "HudCanvas")->transform();
        AddDrivingHud(t.world(), hud);
        t.Step(2);
    }
    // Looks directly under ControlesMoveis first, then in its BotoesVeiculo group, so a test need
    // not know where a button sits. Gives null when neither place has the name or the object found
    // has no Button.
    Button* Switch(const char* name) {
        Transform* b = hud->Find(std::string("ControlesMoveis/") + name);
        if (!b) b = hud->Find(std::string("ControlesMoveis/BotoesVeiculo/") + name);
        return b ? b->gameObject().GetComponent<Button>() : nullptr;
    }
    // Returns what the button itself reports, and false for a missing one. The frame runs even
    // after a refused press, so checks see the state after an update.
    bool Press(const char* name) {
        Button* b = Switch(name);
        bool pressed = b && b->Press();
        t.Step();
        return pressed;
    }
};

TEST_F(TruckSwitches, LampsIndicatorsAndHazardCycleAsTheKeysDo) {
    Build();
    // The rows run in order on one truck, each starting from the state the row before left. Lamps
    // go off, low, low and high, off. Pressing the side that is lit puts it out, while pressing
    // left during the hazard replaces the hazard with the left indicator.
    struct Step {
        const char* button;
        bool low, high;
        IndicatorsOn indicators;
    } steps[] = {
        {"CycleLights", true, false, IndicatorsOn::Off},
        {"CycleLights", true, true, IndicatorsOn::Off},
        {"CycleLights", false, false, IndicatorsOn::Off},
        {"ToggleIndicatorsLeft", false, false, IndicatorsOn::Left},
        {"ToggleIndicatorsRight", false, false, IndicatorsOn::Right},
        {"ToggleIndicatorsRight", false, false, IndicatorsOn::Off},
        {"ToggleIndicatorsAll", false, false, IndicatorsOn::All},
        {"ToggleIndicatorsLeft", false, false, IndicatorsOn::Left},
        {"ToggleIndicatorsLeft", false, false, IndicatorsOn::Off},
    };
    // Several rows press the same button, so the step number tells them apart in a failure
    // message.
    int n = 0;
    for (const Step& s : steps) {
        ASSERT_TRUE(Press(s.button)) << s.button;
        EXPECT_EQ(truck->lowBeamHeadLightsOn, s.low) << "step " << n << " " << s.button;
        EXPECT_EQ(truck->highBeamHeadLightsOn, s.high) << "step " << n << " " << s.button;
        EXPECT_EQ(truck->indicatorsOn, s.indicators) << "step " << n << " " << s.button;
        ++n;
    }
}

TEST_F(TruckSwitches, TheEngineButtonStopsAndStartsTheEngineButNotOnAnEmptyTank) {
    Build();
    truck->StartEngine();
    ASSERT_TRUE(Press("ToggleEngine"));
    EXPECT_FALSE(truck->engineRunning);
    ASSERT_TRUE(Press("ToggleEngine"));
    EXPECT_TRUE(truck->engineRunning);
    // The engine is stopped first, so that the next press asks for a start. That press still
    // counts as taken by the button; only the engine stays off.
    truck->KillEngine();
    truck->useFuel = true;
    truck->fuelTank = 0;
    ASSERT_TRUE(Press("ToggleEngine"));
    EXPECT_FALSE(truck->engineRunning) << "an empty tank does not start";
}

TEST_F(TruckSwitches, UncouplingTakesTouchesOnlyWhileATrailerIsCoupled) {
    Build();
    Button* detach = Switch("DetachTrailer");
    ASSERT_NE(detach, nullptr);
    EXPECT_FALSE(detach->IsInteractable()) << "nothing coupled";
    EXPECT_FALSE(Press("DetachTrailer"));

    // AttachTrailer is called directly further down, so the trailer need not be placed behind the
    // truck. It gets its body and joint before VehicleTrailer, and one frame to start before it is
    // coupled.
    GameObject* o = t.world().CreateObject("Carreta");
    o->tag = "Trailer";
    o->AddComponent<Rigidbody>()->isKinematic = true;
    o->AddComponent<ConfigurableJoint>();
    auto* trailer = o->AddComponent<VehicleTrailer>();
    t.Step();
    trailer->AttachTrailer(*truck);
    ASSERT_TRUE(trailer->attached);
    // The button is checked a frame after coupling, and again a frame after uncoupling, once the
    // screen has had an update to follow the change.
    t.Step();
    EXPECT_TRUE(detach->IsInteractable());
    ASSERT_TRUE(Press("DetachTrailer"));
    t.Step();
    EXPECT_FALSE(trailer->attached);
    EXPECT_FALSE(truck->trailerCoupled);
    EXPECT_FALSE(detach->IsInteractable());
}

TEST_F(TruckSwitches, WithoutAVehicleTheSwitchesDoNothing) {
    Build(/*withTruck=*/false);
    for (const char* name : {"CycleLights", "ToggleIndicatorsLeft", "ToggleIndicatorsRight",
                             "ToggleIndicatorsAll", "ToggleEngine"}) {
        ASSERT_NE(Switch(name), nullptr) << name;
        // The result of the press is not checked: the test asks only that the button exists and
        // that neither the press nor the next frame fails without a truck.
        Switch(name)->Press();
        t.Step();
    }
    EXPECT_FALSE(Switch("DetachTrailer")->IsInteractable());
}

}  // namespace
}  // namespace boleia

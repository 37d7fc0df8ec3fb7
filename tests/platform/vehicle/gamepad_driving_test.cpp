// Driving with a gamepad: triggers as pedals, the stick as steering, buttons for the truck's
// switches, shoulders for gears, and what happens when the pad is pulled out.
#include <gtest/gtest.h>

#include <functional>

#include "platform/vehicle/vehicle_scene.h"

namespace boleia::testing {
namespace {

// Drives vehicles in a headless world through queued gamepad events and checks the controller's
// inputs, switches and motion. PadScene adds one connected pad to the shared driving scene; Axis
// and Hold only queue an event, so frames must run before the vehicle can show it. The tests spawn
// a vehicle, let it settle, queue input, run and compare. An axis keeps its last queued value, so
// a trigger is let go by queuing zero or by removing the pad. A parameterised suite covers the
// buttons that step a switch.
constexpr int kPad = 5;

struct PadScene : DrivingScene {
    PadScene() {
        // The pad is announced and given a frame here, so the axes and buttons a test queues later
        // name a pad that is already connected.
        input->QueueGamepadAdded(kPad, "Test Pad");
        Run(kFrame);
    }
    void Axis(const char* axis, float value) { input->QueueGamepadAxis(kPad, axis, value); }
    void Hold(const char* button, bool down) { input->QueueGamepadButton(kPad, button, down); }
    // Down and up get a frame each, so the button is seen held for one frame and a second Press in
    // a row starts from a released button.
    void Press(const char* button) {
        Hold(button, true);
        Run(kFrame);
        Hold(button, false);
        Run(kFrame);
    }
};

// Sideways offset, in the starting frame, after driving `seconds` with the given steering.
float SidewaysAfterTurn(bool withPad, float seconds) {
    PadScene s;
    VehicleController* car = s.Spawn("car");
    s.Run(1);
    // Both are taken after the settling second and before any input, so the result is measured
    // against the starting heading and not the turned one.
    Vector3 start = car->transform().position(), right = car->transform().right();
    if (withPad) {
        s.Axis("righttrigger", 0.6f);
        s.Axis("leftx", 1);
    } else {
        s.Key("W", true);
        s.Key("D", true);
    }
    s.Run(seconds);
    // Projection onto the starting right axis: the sign tells the side, the size the metres.
    return glm::dot(car->transform().position() - start, right);
}

TEST(GamepadDriving, TriggersDriveForwardThenBrakeAndReverse) {
    PadScene s;
    VehicleController* truck = s.Spawn("box_truck");
    ASSERT_NE(truck, nullptr);
    s.Run(1);
    Vector3 start = truck->transform().position(), ahead = truck->transform().forward();
    s.Axis("righttrigger", 1);
    s.Run(6);
    EXPECT_GT(truck->speed, 15);
    EXPECT_GT(glm::dot(truck->transform().position() - start, ahead), 10);

    s.Axis("righttrigger", 0);
    s.Axis("lefttrigger", 1);
    // Five frames: long enough for the trigger to arrive, short enough that the truck is still
    // rolling and the trigger means brake, not reverse.
    s.Run(0.1f);
    EXPECT_FLOAT_EQ(truck->brakeInput, 1);
    EXPECT_GT(s.RunUntil(15, [&] { return truck->speed < 0.5f; }), 0);
    // Measured anew from the stop, because the truck has already covered ground forwards; `ahead`
    // is still the starting heading, so backing up gives a negative distance.
    Vector3 stop = truck->transform().position();
    s.Run(6);
    EXPECT_EQ(truck->direction, -1) << "held at a standstill, the brake trigger reverses";
    EXPECT_LT(glm::dot(truck->transform().position() - stop, ahead), -1);
}

TEST(GamepadDriving, TheStickSteersGentlyNearTheCentreAndFullyAtTheEnd) {
    PadScene s;
    VehicleController* car = s.Spawn("car");
    s.Run(1);
    s.Axis("leftx", 1);
    s.Run(1);
    EXPECT_FLOAT_EQ(car->steerInput, 1);
    s.Axis("leftx", -0.5f);
    s.Run(1);
    EXPECT_LT(car->steerInput, 0);
    // A straight mapping would give -0.5 and fail here. Together with the check above, anything
    // between -0.45 and 0 passes, so the exact curve stays free.
    EXPECT_GT(car->steerInput, -0.45f) << "half a stick asks for less than half a lock";
    s.Axis("leftx", 0.1f);  // a stick resting off centre
    s.Run(1);
    EXPECT_FLOAT_EQ(car->steerInput, 0);
}

TEST(GamepadDriving, StickRightTurnsTheSameWayAsTheRightKey) {
    float pad = SidewaysAfterTurn(true, 4), keys = SidewaysAfterTurn(false, 4);
    EXPECT_GT(std::abs(pad), 1);
    // The product is positive only if both offsets have the same sign: 6 and 4 give 24, 6 and -4
    // give -24. Sizes are not compared, since the pad run uses 0.6 throttle and the other a full
    // key.
    EXPECT_GT(pad * keys, 0) << "pad " << pad << " m, keys " << keys << " m";
}

struct ToggleCase {
    const char* button;
    // Read as an int so that on/off flags and settings with several values fit one table.
    std::function<int(const VehicleController&)> state;
    // Three readings show the whole cycle: the lights go 1, 2, 0, while a plain switch is back at
    // its first reading on the third press.
    int afterFirst, afterSecond, afterThird;
};

class GamepadToggles : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(GamepadToggles, EachPressStepsTheSwitchOnce) {
    const ToggleCase& c = GetParam();
    PadScene s;
    VehicleController* truck = s.Spawn("box_truck");
    s.Run(0.5f);
    s.Hold(c.button, true);
    s.Run(0.5f);  // held over many frames: still one step
    EXPECT_EQ(c.state(*truck), c.afterFirst);
    s.Hold(c.button, false);
    // A frame with the button up, so that the next Press counts as a new one.
    s.Run(DrivingScene::kFrame);
    s.Press(c.button);
    EXPECT_EQ(c.state(*truck), c.afterSecond);
    s.Press(c.button);
    EXPECT_EQ(c.state(*truck), c.afterThird);
}

int Lights(const VehicleController& v) {
    // 0 is dark, 1 is one beam and 2 is both, so the expected 2 also proves that the low beam
    // stays on beside the high one.
    return int(v.lowBeamHeadLightsOn) + int(v.highBeamHeadLightsOn);
}
int Indicators(const VehicleController& v) {
    return int(v.indicatorsOn);
}

// The lambda at the end makes the button the test's name, so each button may appear once and must
// be letters, digits or underscores. The "y" row begins with 0 because the engine is already
// running when the first press comes.
INSTANTIATE_TEST_SUITE_P(
    Buttons, GamepadToggles,
    ::testing::Values(
        ToggleCase{"x", Lights, 1, 2, 0},  // low, high, off
        ToggleCase{"dpleft", Indicators, 2, 0, 2}, ToggleCase{"dpright", Indicators, 1, 0, 1},
        ToggleCase{"dpdown", Indicators, 3, 0, 3},
        ToggleCase{"dpup", [](const VehicleController& v) { return int(v.useEngineBrake); }, 1, 0,
                   1},
        ToggleCase{"y", [](const VehicleController& v) { return int(v.engineRunning); }, 0, 1, 0}),
    [](const auto& info) { return std::string(info.param.button); });

TEST(GamepadDriving, HeldButtonsHandbrakeHornAndBoostFollowTheButton) {
    PadScene s;
    VehicleController* truck = s.Spawn("box_truck");
    truck->useNOS = true;
    s.Run(0.5f);
    s.Hold("a", true);
    s.Hold("b", true);
    s.Hold("leftstick", true);
    s.Run(0.1f);
    EXPECT_FLOAT_EQ(truck->handbrakeInput, 1);
    EXPECT_TRUE(truck->horn);
    EXPECT_FLOAT_EQ(truck->boostInput, 1);
    s.Hold("a", false);
    s.Hold("b", false);
    s.Hold("leftstick", false);
    s.Run(0.1f);
    EXPECT_FLOAT_EQ(truck->handbrakeInput, 0);
    EXPECT_FALSE(truck->horn);
    EXPECT_FLOAT_EQ(truck->boostInput, 0);
}

TEST(GamepadDriving, ShouldersShiftGearsOnlyWithoutTheAutomaticGearbox) {
    PadScene s;
    VehicleController* truck = s.Spawn("tractor_unit");
    s.Run(0.5f);
    ASSERT_TRUE(truck->automaticGear);
    // The later checks are relative to this gear: from 1 they expect 1, then 2, 3 and 2.
    int gear = truck->currentGear;
    s.Press("rightshoulder");
    s.Run(1);
    EXPECT_EQ(truck->currentGear, gear) << "the automatic gearbox chooses its own gears";

    truck->automaticGear = false;
    truck->semiAutomaticGear = false;
    s.Press("rightshoulder");
    s.Run(1);
    EXPECT_EQ(truck->currentGear, gear + 1);
    s.Press("rightshoulder");
    s.Run(1);
    EXPECT_EQ(truck->currentGear, gear + 2);
    s.Press("leftshoulder");
    s.Run(1);
    EXPECT_EQ(truck->currentGear, gear + 1);
}

TEST(GamepadDriving, PullingThePadOutLetsGoOfThePedalsAndTheWheel) {
    PadScene s;
    VehicleController* truck = s.Spawn("box_truck");
    s.Run(0.5f);
    s.Axis("righttrigger", 1);
    s.Axis("leftx", -1);
    s.Run(1);
    // Without proof that the trigger had arrived, the zeros below would say nothing about the
    // removal.
    ASSERT_FLOAT_EQ(truck->gasInput, 1);
    // No axis is queued back to zero, so the release has to come from the removal alone.
    s.input->QueueGamepadRemoved(kPad);
    s.Run(1);
    EXPECT_FLOAT_EQ(truck->gasInput, 0);
    EXPECT_FLOAT_EQ(truck->steerInput, 0);
}

TEST(GamepadDriving, ARestingPadNeverCancelsTheKeyboard) {
    PadScene s;
    VehicleController* truck = s.Spawn("box_truck");
    s.Run(0.5f);
    // Slightly off centre and opposite to the A key: added to the key it would give -0.95 instead
    // of -1.
    s.Axis("leftx", 0.05f);
    s.Key("W", true);
    s.Key("A", true);
    s.Run(1);
    EXPECT_FLOAT_EQ(truck->gasInput, 1);
    EXPECT_FLOAT_EQ(truck->steerInput, -1);
}

TEST(GamepadDriving, NothingFromThePadReachesAVehicleThatCannotBeControlled) {
    PadScene s;
    VehicleController* truck = s.Spawn("box_truck");
    s.Run(0.5f);
    truck->canControl = false;
    s.Axis("righttrigger", 1);
    s.Axis("leftx", 1);
    s.Press("x");
    s.Run(0.5f);
    EXPECT_FLOAT_EQ(truck->gasInput, 0);
    EXPECT_FLOAT_EQ(truck->steerInput, 0);
    // No handbrake button was pressed: a vehicle that cannot be controlled is held by its
    // handbrake.
    EXPECT_FLOAT_EQ(truck->handbrakeInput, 1);
    EXPECT_FALSE(truck->lowBeamHeadLightsOn);
}

}  // namespace
}  // namespace boleia::testing

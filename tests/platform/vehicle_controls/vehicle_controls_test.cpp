// On-screen driving controls write the mobile inputs record, finger by finger.
#include <gtest/gtest.h>

#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_settings.h"
#include "platform/vehicle_controls/vehicle_controls.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Places on-screen controls on a canvas, feeds them queued touches or mouse events and checks the
// shared mobile inputs record they write. SetUp clears that record, which outlives a single test,
// before building the canvas. Events take effect only when the test world steps.
struct ControlsTest : ::testing::Test {
    test::TestWorld t;
    Transform* canvas = nullptr;
    void SetUp() override {
        VehicleInputs::Mobile() = {};
        canvas = &CreateCanvas(t.world(), "Canvas")->transform();
    }
    template <class T>
    T* Place(const char* name, Vector2 pos, Vector2 size) {
        GameObject* go = CreatePanel(canvas, name, Color::White());
        // Anchor and pivot are both {0, 0}, so a control's centre is pos plus half its size: the
        // pedal's is (1160, 580), where finger 1 lands.
        Rect(*go)->SetAnchored({0, 0}, pos, size, {0, 0});
        return go->AddComponent<T>();
    }
};

TEST_F(ControlsTest, TwoFingersHoldThePedalAndTurnTheWheelAtOnce) {
    auto* pedal = Place<HoldButton>("Acelerador", {1100, 500}, {120, 160});
    auto* wheel = Place<SteeringWheelControl>("Volante", {40, 420}, {260, 260});
    t.Step();
    t.input().QueueTouch(1, {1160, 580}, TouchPhase::Began);
    // The wheel's centre is (170, 550), so this is 120 above it. The move below ends 130 to its
    // right, a quarter turn.
    t.input().QueueTouch(2, {170, 430}, TouchPhase::Began);  // top of the wheel
    t.Step();
    t.input().QueueTouch(2, {300, 550}, TouchPhase::Moved);  // a quarter turn clockwise
    t.Step(3);
    EXPECT_TRUE(pedal->held());
    EXPECT_FLOAT_EQ(VehicleInputs::Mobile().throttleInput, 1);
    EXPECT_GT(wheel->angle, 60);
    EXPECT_GT(VehicleInputs::Mobile().steerInput, 0.1f);
    t.input().QueueTouch(1, {1160, 580}, TouchPhase::Ended);
    t.input().QueueTouch(2, {300, 550}, TouchPhase::Ended);
    t.StepSeconds(1);
    EXPECT_FLOAT_EQ(VehicleInputs::Mobile().throttleInput, 0);
    EXPECT_FLOAT_EQ(wheel->angle, 0) << "the wheel springs back";
    EXPECT_FLOAT_EQ(VehicleInputs::Mobile().steerInput, 0);
}

TEST_F(ControlsTest, JoystickSteersAndSplitsThrottleFromBrake) {
    auto* stick = Place<JoystickControl>("Joystick", {100, 400}, {200, 200});
    t.Step();
    t.input().QueueMouseMove({200, 500});
    t.input().QueueMouseButton(0, true);
    t.Step();
    // The offset from the centre (200, 500) is (45, 400), about 402 long. Scaled to length 1 it is
    // roughly (0.11, 0.99), hence a nearly full brake and only slight steering.
    t.input().QueueMouseMove({200 + 45, 500 + 400});  // far below: clamped to the rim
    t.Step(2);
    EXPECT_NEAR(glm::length(stick->axis), 1, 1e-4);
    EXPECT_GT(VehicleInputs::Mobile().brakeInput, 0.9f);
    EXPECT_FLOAT_EQ(VehicleInputs::Mobile().throttleInput, 0);
    EXPECT_GT(VehicleInputs::Mobile().steerInput, 0.05f);
    t.input().QueueMouseButton(0, false);
    t.Step(2);
    EXPECT_EQ(stick->axis, Vector2(0));
    EXPECT_FLOAT_EQ(VehicleInputs::Mobile().brakeInput, 0);
}

}  // namespace
}  // namespace boleia

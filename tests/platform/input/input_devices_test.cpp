// Input devices: the mouse axes, the mouse as a touch (and the UI seeing a click once),
// two-finger pinch and the accelerometer with its desktop key emulation.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/input/input.h"
#include "platform/ui/ui.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Feeds mouse, touch, key and sensor events into Input and reads back what one frame makes of
// them. Events are queued, a step of 0.1 s applies them, and the getters then describe that frame,
// so movement, wheel and pinch fall back to zero once nothing new arrives. The tests also cover
// where devices overlap: the mouse standing in for a finger, a click reaching the UI by both ways,
// and keys standing in for the accelerometer.
struct InputDevicesTest : ::testing::Test {
    test::TestWorld t{0.1f};
    Input& in() { return t.input(); }
};

TEST_F(InputDevicesTest, MouseAxesAreThisFramesMovementAndWheel) {
    // Sets a known starting point; the next frame's movement is measured from here.
    in().QueueMouseMove({100, 100});
    t.Step();
    in().QueueMouseMove({130, 80});
    in().QueueScroll(2);
    t.Step();
    // The axes scale pixels by 0.1, and Y changes sign: (30, -20) reads as 3 and 2, and a wheel
    // step of 2 as 0.2. mouseDelta stays in unscaled pixels with y growing downwards.
    EXPECT_FLOAT_EQ(in().GetAxis("Mouse X"), 3.0f);
    EXPECT_FLOAT_EQ(in().GetAxis("Mouse Y"), 2.0f) << "up is positive";
    EXPECT_FLOAT_EQ(in().GetAxis("mouse scrollwheel"), 0.2f);
    EXPECT_EQ(in().mouseDelta(), Vector2(30, -20));
    t.Step();
    EXPECT_EQ(in().GetAxis("Mouse X"), 0);
    EXPECT_EQ(in().GetAxis("Mouse ScrollWheel"), 0);
    EXPECT_EQ(in().GetAxis("No Such Axis"), 0);
}

TEST_F(InputDevicesTest, TheMouseActsAsOneTouchWhileTheButtonIsHeld) {
    ASSERT_TRUE(in().simulateTouchWithMouse) << "on by default on desktop builds";
    in().QueueMouseMove({10, 20});
    in().QueueMouseButton(0, true);
    t.Step();
    ASSERT_EQ(in().touchCount(), 1);
    const Touch* touch = in().GetTouch(0);
    EXPECT_EQ(touch->phase, TouchPhase::Began);
    EXPECT_EQ(touch->fingerId, Input::kMouseFingerId);
    EXPECT_TRUE(touch->fromMouse);
    EXPECT_EQ(touch->position, Vector2(10, 20));
    t.Step();
    EXPECT_EQ(in().GetTouch(0)->phase, TouchPhase::Stationary);
    in().QueueMouseMove({15, 26});
    t.Step();
    EXPECT_EQ(in().GetTouch(0)->phase, TouchPhase::Moved);
    // Touch movement is in plain pixels, without the sign change of the "Mouse Y" axis.
    EXPECT_EQ(in().GetTouch(0)->deltaPosition, Vector2(5, 6));
    in().QueueMouseButton(0, false);
    t.Step();
    EXPECT_EQ(in().GetTouch(0)->phase, TouchPhase::Ended);
    // An ended touch stays listed for one frame, so its end can be seen, and is gone in the next.
    t.Step();
    EXPECT_EQ(in().touchCount(), 0);

    in().simulateTouchWithMouse = false;
    in().QueueMouseButton(0, true);
    t.Step();
    EXPECT_EQ(in().touchCount(), 0);
    EXPECT_TRUE(in().GetMouseButton(0));
}

TEST_F(InputDevicesTest, RealTouchesComeBeforeTheMouse) {
    in().QueueTouch(4, {300, 300}, TouchPhase::Began);
    in().QueueMouseButton(0, true);
    t.Step();
    ASSERT_EQ(in().touchCount(), 2);
    EXPECT_EQ(in().GetTouch(0)->fingerId, 4);
    EXPECT_FALSE(in().GetTouch(0)->fromMouse);
    EXPECT_TRUE(in().GetTouch(1)->fromMouse);
    EXPECT_EQ(in().GetTouch(2), nullptr);
}

TEST_F(InputDevicesTest, AMouseClickPressesAButtonOnceWithTheTouchStandIn) {
    Transform* canvas = &CreateCanvas(t.world(), "Canvas")->transform();
    Button* b = CreateButton(canvas, "B", "OK");
    Rect(*b)->SetAnchored({0, 0}, {0, 0}, {200, 200}, {0, 0});
    int clicks = 0;
    b->onClick.Subscribe(this, [&] { ++clicks; });
    t.Step();
    // Held over frames, and pressed and released inside one frame (a slow frame).
    in().QueueMouseMove({50, 50});
    in().QueueMouseButton(0, true);
    t.Step(2);
    in().QueueMouseButton(0, false);
    t.Step(2);
    EXPECT_EQ(clicks, 1);
    // Press and release arrive in the same step, so the touch goes straight to Ended without a
    // frame in Began. The button must still count one click.
    in().QueueMouseButton(0, true);
    in().QueueMouseButton(0, false);
    t.Step();
    EXPECT_EQ(in().GetTouch(0)->phase, TouchPhase::Ended) << "a tap inside one frame";
    t.Step(2);
    EXPECT_EQ(clicks, 2);
}

TEST_F(InputDevicesTest, PinchIsTheChangeOfDistanceBetweenTwoFingers) {
    in().simulateTouchWithMouse = false;
    in().QueueTouch(0, {100, 100}, TouchPhase::Began);
    t.Step();
    EXPECT_EQ(in().pinchDelta(), 0) << "one finger is no pinch";
    in().QueueTouch(1, {200, 100}, TouchPhase::Began);
    t.Step();
    // The change is taken from frame to frame. The fingers are now 230 - 90 = 140 apart after 100,
    // which gives 40; the next move brings them back to 190 - 90 = 100, which gives -40.
    in().QueueTouch(0, {90, 100}, TouchPhase::Moved);
    in().QueueTouch(1, {230, 100}, TouchPhase::Moved);
    t.Step();
    EXPECT_FLOAT_EQ(in().pinchDelta(), 40) << "spreading from 100 to 140 px";
    in().QueueTouch(1, {190, 100}, TouchPhase::Moved);
    t.Step();
    EXPECT_FLOAT_EQ(in().pinchDelta(), -40);
    in().QueueTouch(2, {500, 500}, TouchPhase::Began);
    t.Step();
    EXPECT_EQ(in().pinchDelta(), 0) << "three fingers are no pinch";
}

TEST_F(InputDevicesTest, KeysTiltTheEmulatedDeviceAndReleaseLevelsIt) {
    ASSERT_TRUE(in().accelerometerAvailable());
    EXPECT_EQ(in().acceleration(), Vector3(0, -1, 0)) << "held upright, level";
    in().QueueKey("K", true);  // roll right
    t.Step(10);                // 1 s: more than the 0.5 s the 45° take
    Vector3 a = in().acceleration();
    // The tilt stops at 45° however long the key is held, so x is about 0.707. The length stays 1
    // because the keys turn gravity and do not add to it.
    EXPECT_NEAR(a.x, std::sin(glm::radians(45.f)), 1e-4);
    EXPECT_NEAR(glm::length(a), 1, 1e-5);
    // Roll and pitch change in the same second: x levels out to 0 while z goes to its own limit.
    in().QueueKey("K", false);
    in().QueueKey("Keypad 8", true);  // tip the top edge away
    t.Step(10);
    a = in().acceleration();
    EXPECT_NEAR(a.x, 0, 1e-5);
    EXPECT_NEAR(a.z, -std::sin(glm::radians(45.f)), 1e-4);
    in().QueueKey("Keypad 8", false);
    in().QueueKey("J", true);
    // 0.2 s is shorter than a full tilt takes, so the sign alone is checked.
    t.Step(2);
    EXPECT_LT(in().acceleration().x, 0) << "rolling left";
    // J is still held, yet switching the sensor off gives the upright vector again.
    in().SetAccelerometerEnabled(false);
    t.Step(2);
    EXPECT_EQ(in().acceleration(), Vector3(0, -1, 0));
    EXPECT_FALSE(in().accelerometerAvailable());
}

TEST_F(InputDevicesTest, ARealSensorTakesOverFromTheKeys) {
    in().SetAcceleration({0.2f, -0.98f, 0});
    // Once a sensor value has been set, half a second of K must not change it at all.
    in().QueueKey("K", true);
    t.Step(5);
    EXPECT_EQ(in().acceleration(), Vector3(0.2f, -0.98f, 0));
    EXPECT_TRUE(in().accelerometerAvailable());
}

TEST_F(InputDevicesTest, LegacyMovementAxesStillEase) {
    in().QueueKey("D", true);
    t.Step();
    // One step of 0.1 s brings the eased axis to 0.3, while the raw axis is at 1 at once.
    EXPECT_NEAR(in().GetAxis("Horizontal"), 0.3f, 1e-5);
    EXPECT_EQ(in().GetAxisRaw("Horizontal"), 1);
}

}  // namespace
}  // namespace boleia

// On-screen driving controls: press-and-hold pedals and buttons, a steering wheel and a
// joystick. Each control adds its share during Update; at the start of the next frame the
// VehicleControlsHub writes the sums into the class-wide mobile inputs record that the vehicle
// controller reads when mobile control is on. Every finger is its own pointer, so a pedal and
// the wheel can be held at once.
#pragma once

#include "platform/ui/ui.h"

namespace boleia {

enum class DriveInput { Throttle, Brake, Handbrake, Boost, SteerLeft, SteerRight };

class VehicleControlsHub : public WorldSystem {
public:
    static VehicleControlsHub& Of(World& world);
    void Add(DriveInput input, float amount);
    void AddSteer(float amount);  // -1 left .. 1 right
    void BeginFrame(World& world) override;

private:
    float throttle_ = 0, brake_ = 0, handbrake_ = 0, boost_ = 0, steer_ = 0;
};

// A pedal or button that counts while a pointer holds it. `value` eases towards 1 while held
// and back to 0 when released, at `sensitivity` per second (0 = instant).
class HoldButton : public PointerHandler {
public:
    DriveInput input = DriveInput::Throttle;
    float sensitivity = 0;
    float value = 0;
    bool held() const { return held_; }
    void OnPointerDown(const PointerEventData&) override { held_ = true; }
    void OnPointerUp(const PointerEventData&) override { held_ = false; }
    void OnDisable() override {
        held_ = false;
        value = 0;
    }
    void Update() override;
    bool WantsFrameHooks() const override { return true; }
    BOLEIA_FIELDS(HoldButton, input, sensitivity, value)

private:
    bool held_ = false;
};

// A steering wheel turned by dragging around its centre; it springs back when let go.
class SteeringWheelControl : public PointerHandler {
public:
    float maximumSteeringAngle = 450;  // degrees of wheel for full lock
    float releaseSpeed = 600;          // degrees per second back to the centre
    float angle = 0;                   // current wheel angle, degrees (+ clockwise)
    Ref<RectTransform> wheelGraphic;   // turned with the angle (rotation of its transform)
    float steer() const { return maximumSteeringAngle > 0 ? angle / maximumSteeringAngle : 0; }
    void OnPointerDown(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData&) override { held_ = false; }
    bool WantsDrag() const override { return true; }
    void Update() override;
    bool WantsFrameHooks() const override { return true; }
    BOLEIA_FIELDS(SteeringWheelControl, maximumSteeringAngle, releaseSpeed, angle, steer())

private:
    float PointerAngle(Vector2 p) const;
    bool held_ = false;
    float lastPointerAngle_ = 0;
};

// A joystick: x steers, y above the centre is throttle and below is brake.
class JoystickControl : public PointerHandler {
public:
    float radius = 90;        // canvas units of full deflection
    Vector2 axis{0};          // -1..1 each
    Ref<RectTransform> knob;  // follows the finger
    void OnPointerDown(const PointerEventData& e) override { Follow(e.position); }
    void OnDrag(const PointerEventData& e) override { Follow(e.position); }
    void OnPointerUp(const PointerEventData&) override;
    bool WantsDrag() const override { return true; }
    void Update() override;
    bool WantsFrameHooks() const override { return true; }
    BOLEIA_FIELDS(JoystickControl, radius, axis)

private:
    void Follow(Vector2 p);
};

}  // namespace boleia

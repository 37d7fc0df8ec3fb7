// On-screen driving controls and the hub that hands their sums to the vehicle package.
#include "platform/vehicle_controls/vehicle_controls.h"

#include <algorithm>
#include <cmath>

#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_settings.h"

namespace boleia {

// Turns touches on pedals, a wheel and a joystick into one set of driving inputs per frame.
// Pointer callbacks only change the control and its graphic; its Update then adds a share to the
// world's hub, which the first caller of Of creates. The next BeginFrame clamps the sums, writes
// them to the shared mobile VehicleInputs record and zeroes them, so a control has to add again in
// every frame it wants to count.
VehicleControlsHub& VehicleControlsHub::Of(World& world) {
    if (auto* hub = world.GetSystem<VehicleControlsHub>()) return *hub;
    return *world.AddSystem(std::make_unique<VehicleControlsHub>());
}

void VehicleControlsHub::Add(DriveInput input, float amount) {
    switch (input) {
        case DriveInput::Throttle:
            throttle_ += amount;
            break;
        case DriveInput::Brake:
            brake_ += amount;
            break;
        case DriveInput::Handbrake:
            handbrake_ += amount;
            break;
        case DriveInput::Boost:
            boost_ += amount;
            break;
        case DriveInput::SteerLeft:
            steer_ -= amount;
            break;
        case DriveInput::SteerRight:
            steer_ += amount;
            break;
    }
}

void VehicleControlsHub::AddSteer(float amount) {
    steer_ += amount;
}

// Clamps the sum rather than each share: 0.7 of throttle from a pedal and 0.6 from a joystick make
// 1.3, written as 1, while steering shares of -1 and 0.4 leave -0.6.
void VehicleControlsHub::BeginFrame(World&) {
    VehicleInputs& in = VehicleInputs::Mobile();
    in.throttleInput = std::clamp(throttle_, 0.f, 1.f);
    in.brakeInput = std::clamp(brake_, 0.f, 1.f);
    in.handbrakeInput = std::clamp(handbrake_, 0.f, 1.f);
    in.boostInput = std::clamp(boost_, 0.f, 1.f);
    in.steerInput = std::clamp(steer_, -1.f, 1.f);
    throttle_ = brake_ = handbrake_ = boost_ = steer_ = 0;
}

// With sensitivity 4 and a 0.05 s frame, value moves by at most 0.2; clamping the remaining
// distance makes it land on the target exactly. A released button keeps adding until value is back
// at 0.
void HoldButton::Update() {
    float target = held_ ? 1.f : 0.f;
    if (sensitivity <= 0)
        value = target;
    else
        value += std::clamp(target - value, -sensitivity * world().time().deltaTime,
                            sensitivity * world().time().deltaTime);
    if (value > 0) VehicleControlsHub::Of(world()).Add(input, value);
}

float SteeringWheelControl::PointerAngle(Vector2 p) const {
    auto* rt = GetComponent<RectTransform>();
    UIRect r = rt ? rt->rect() : UIRect{};
    Vector2 centre{r.x + r.w / 2, r.y + r.h / 2};
    // Canvas y grows downwards, so atan2 of (x, -y) gives clockwise-positive angles from the top.
    return glm::degrees(std::atan2(p.x - centre.x, centre.y - p.y));
}

void SteeringWheelControl::OnPointerDown(const PointerEventData& e) {
    held_ = true;
    lastPointerAngle_ = PointerAngle(e.position);
}

void SteeringWheelControl::OnDrag(const PointerEventData& e) {
    if (!held_) return;
    float now = PointerAngle(e.position);
    float delta = now - lastPointerAngle_;
    // The angle jumps between 180 and -180 there: moving from 170 to -170 gives a delta of -340,
    // which the next line turns into +20.
    if (delta > 180) delta -= 360;  // crossing the bottom of the wheel
    if (delta < -180) delta += 360;
    lastPointerAngle_ = now;
    angle = std::clamp(angle + delta, -maximumSteeringAngle, maximumSteeringAngle);
}

void SteeringWheelControl::Update() {
    if (!held_) {
        float step = releaseSpeed * world().time().deltaTime;
        // Snaps to 0 within one step, or the wheel would swing back and forth past the centre:
        // with a step of 12, an angle of 30 goes to 18, 6, then 0.
        angle = std::abs(angle) <= step ? 0 : angle - std::copysign(step, angle);
    }
    if (RectTransform* g = wheelGraphic.get())
        g->transform().localRotation = glm::angleAxis(glm::radians(-angle), Vector3(0, 0, 1));
    if (angle != 0) VehicleControlsHub::Of(world()).AddSteer(steer());
}

void JoystickControl::Follow(Vector2 p) {
    auto* rt = GetComponent<RectTransform>();
    if (!rt || radius <= 0) return;
    UIRect r = rt->rect();
    Vector2 offset = p - Vector2(r.x + r.w / 2, r.y + r.h / 2);
    // Shortens the offset but keeps its direction: with a radius of 90, (0, -120) becomes (0, -90)
    // and axis (0, 1).
    if (float len = glm::length(offset); len > radius) offset *= radius / len;
    axis = {offset.x / radius, -offset.y / radius};  // up is positive
    if (RectTransform* k = knob.get()) k->anchoredPosition = offset;
}

void JoystickControl::OnPointerUp(const PointerEventData&) {
    axis = {0, 0};
    if (RectTransform* k = knob.get()) k->anchoredPosition = {0, 0};
}

void JoystickControl::Update() {
    if (axis == Vector2(0)) return;
    VehicleControlsHub& hub = VehicleControlsHub::Of(world());
    hub.AddSteer(axis.x);
    if (axis.y > 0) hub.Add(DriveInput::Throttle, axis.y);
    if (axis.y < 0) hub.Add(DriveInput::Brake, -axis.y);
}

}  // namespace boleia

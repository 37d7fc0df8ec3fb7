// TouchDriver: drives with fingers on the on-screen controls (see touch_driver.h).
#include "platform/automation/touch_driver.h"

#include <algorithm>
#include <cmath>

#include "platform/input/input.h"
#include "platform/ui/ui_system.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_settings.h"

namespace boleia {

namespace {

constexpr float kCycleSeconds = 0.2f;       // a pedal's amount is its share of each cycle
constexpr float kMaxWheelStepDegrees = 40;  // per frame, well under half a turn

bool Shown(const Component* c) {
    return c && c->gameObject().activeInHierarchy();
}

Vector2 Centre(const Component& c) {
    auto* rt = c.GetComponent<RectTransform>();
    UIRect r = rt ? rt->screenRect() : UIRect{};
    return {r.x + r.w / 2, r.y + r.h / 2};
}

// A finger at the control's centre reaches it: shown, and nothing (a panel, a shade, a hidden
// canvas group) lies over it.
bool Reachable(World& world, PointerHandler* c) {
    if (!Shown(c)) return false;
    UISystem* ui = world.GetSystem<UISystem>();
    return !ui || ui->HandlerAt(world, Centre(*c)) == c;
}

}  // namespace

int TouchDriver::NextFingerBase() {
    static int next = 0;
    return 20 + 5 * (next++ % 4);
}

void TouchDriver::FindControls(World& world) {
    bool missing = !Reachable(world, gas_.get()) || !Reachable(world, brake_.get());
    double now = world.time().unscaledTime;
    if (!missing && now - lastSearch_ < 1) return;
    if (missing && lastSearch_ >= 0 && now - lastSearch_ < 0.25) return;
    lastSearch_ = now;  // COST: scans every object, at most four times a second
    gas_ = brake_ = left_ = right_ = nullptr;
    for (HoldButton* b : world.FindObjectsOfType<HoldButton>()) {
        if (!Reachable(world, b)) continue;
        Ref<HoldButton>* slot = b->input == DriveInput::Throttle     ? &gas_
                                : b->input == DriveInput::Brake      ? &brake_
                                : b->input == DriveInput::SteerLeft  ? &left_
                                : b->input == DriveInput::SteerRight ? &right_
                                                                     : nullptr;
        if (slot && !*slot) *slot = b;
    }
    SteeringWheelControl* wheel = nullptr;
    for (SteeringWheelControl* w : world.FindObjectsOfType<SteeringWheelControl>())
        if (Reachable(world, w)) wheel = w;
    wheel_ = wheel;
    if (gas_) seenControls_ = true;
}

void TouchDriver::Hold(Finger& f, bool on, Vector2 where) {
    Input* input = Input::Get();
    if (!input) return;
    if (on && !f.down) {
        input->QueueTouch(f.id, where, TouchPhase::Began);
    } else if (!on && f.down) {
        input->QueueTouch(f.id, f.at, TouchPhase::Ended);
    }
    f.down = on;
    f.at = where;
}

void TouchDriver::Steer(World& world, float steer) {
    SteeringWheelControl* wheel = wheel_.get();
    if (Shown(wheel)) {
        auto* rt = wheel->GetComponent<RectTransform>();
        UIRect r = rt ? rt->screenRect() : UIRect{};
        Vector2 centre{r.x + r.w / 2, r.y + r.h / 2};
        float radius = 0.4f * std::min(r.w, r.h);
        auto at = [&](float degrees) {
            float a = glm::radians(degrees);
            return centre + radius * Vector2(std::sin(a), -std::cos(a));  // clockwise from the top
        };
        if (!wheelFinger_.down) {
            pointerDegrees_ = 0;
            commanded_ = wheel->angle;
            Hold(wheelFinger_, true, at(pointerDegrees_));
            return;
        }
        float target = std::clamp(steer, -1.f, 1.f) * wheel->maximumSteeringAngle;
        float step = std::clamp(target - commanded_, -kMaxWheelStepDegrees, kMaxWheelStepDegrees);
        if (std::abs(step) < 0.5f) return;
        commanded_ += step;
        pointerDegrees_ = std::fmod(pointerDegrees_ + step, 360.f);
        wheelFinger_.at = at(pointerDegrees_);
        if (Input* input = Input::Get())
            input->QueueTouch(wheelFinger_.id, wheelFinger_.at, TouchPhase::Moved);
        return;
    }
    Hold(wheelFinger_, false, wheelFinger_.at);
    if (Shown(left_.get()) && Shown(right_.get())) {
        bool on = std::fmod(phase_, kCycleSeconds) < std::abs(steer) * kCycleSeconds;
        Hold(leftFinger_, on && steer < 0, Centre(*left_.get()));
        Hold(rightFinger_, on && steer > 0, Centre(*right_.get()));
        return;
    }
    Hold(leftFinger_, false, leftFinger_.at);
    Hold(rightFinger_, false, rightFinger_.at);
    // The tilt layout: the phone held turned so that acceleration x × sensitivity is the steer.
    if (Input* input = Input::Get()) {
        float sensitivity = std::max(VehicleSettings::Get().gyroSensitivity, 0.01f);
        float roll = glm::degrees(std::asin(std::clamp(steer / sensitivity, -1.f, 1.f)));
        input->SetEmulatedTilt(roll, 0);
    }
    (void)world;
}

void TouchDriver::Apply(World& world, float gas, float brake, float steer, float speedMs, float dt,
                        bool reverseEngaged) {
    FindControls(world);
    phase_ += dt;
    float inCycle = std::fmod(phase_, kCycleSeconds);
    bool braking = brake > 0.02f && speedMs > 1.f;
    bool accelerating = !braking && gas > 0.02f && inCycle < gas * kCycleSeconds;
    bool onGas = accelerating, onBrake = braking && inCycle < std::max(brake, 0.3f) * kCycleSeconds;
    if (reverseEngaged) {
        // Backing, the accelerator is the brake: it stops the truck, and from a standstill it
        // engages drive again. The brake pedal would only back faster.
        onGas = (braking && onBrake) || accelerating;
        onBrake = false;
    }
    if (HoldButton* g = gas_.get()) Hold(gasFinger_, onGas, Centre(*g));
    if (HoldButton* b = brake_.get()) Hold(brakeFinger_, onBrake, Centre(*b));
    Steer(world, steer);
}

void TouchDriver::Reverse(World& world, float pedal, float steer, float dt) {
    FindControls(world);
    phase_ += dt;
    float inCycle = std::fmod(phase_, kCycleSeconds);
    if (HoldButton* g = gas_.get()) Hold(gasFinger_, false, Centre(*g));
    if (HoldButton* b = brake_.get())
        Hold(brakeFinger_, pedal > 0.02f && inCycle < pedal * kCycleSeconds, Centre(*b));
    Steer(world, steer);
}

void TouchDriver::LiftAll() {
    for (Finger* f : {&gasFinger_, &brakeFinger_, &wheelFinger_, &leftFinger_, &rightFinger_})
        Hold(*f, false, f->at);
    if (Input* input = Input::Get()) input->SetEmulatedTilt(0, 0);
}

}  // namespace boleia

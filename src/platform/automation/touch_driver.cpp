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
// Slower than this the brake finger stays up: the automatic gearbox engages reverse on a brake
// held under 3 km/h (0.83 m/s), and the finger lifts a frame or two after the wish.
constexpr float kBrakeCutoffMs = 1.4f;
constexpr double kParkTapGapS = 0.3;  // between taps on the parking-brake toggle
// Frames from a finger's move to the vehicle's wheels (the touch is queued for the next frame's
// input; the controls publish it before the vehicle's fixed step reads it).
constexpr int kFingerLagFrames = 1;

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
    return 20 + 6 * (next++ % 4);
}

void TouchDriver::Follow(VehicleController* vehicle) {
    vehicle_ = vehicle;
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
    parkBrake_ = nullptr;
    for (Button* b : world.FindObjectsOfType<Button>())
        if (b->gameObject().name == kParkBrakeButton && Reachable(world, b)) parkBrake_ = b;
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

void TouchDriver::Park(World& world, bool on) {
    VehicleController* v = vehicle_.get();
    PointerHandler* button = parkBrake_.get();
    if (parkFinger_.down) {  // the tap's second half: lift, and the toggle switches
        Hold(parkFinger_, false, parkFinger_.at);
        parkTapAt_ = world.time().time;
        return;
    }
    if (!v || !button || !Reachable(world, button)) return;
    if ((v->handbrakeInput > 0.5f) == on) return;
    if (parkTapAt_ >= 0 && world.time().time - parkTapAt_ < kParkTapGapS) return;
    Hold(parkFinger_, true, Centre(*button));
}

// Against the followed vehicle's wheels: each frame the finger does whichever of holding left,
// holding right or letting go (the wheels then ease back to the middle) brings them nearest to
// the wanted steer, judged where they will be once the finger's move reaches them.
void TouchDriver::SteerWithButtons(float steer, float dt) {
    float target = std::clamp(steer, -1.f, 1.f);
    bool left = false, right = false;
    if (VehicleController* v = vehicle_.get()) {
        // One frame of the wheels' easing (VehicleController: 5 × sensitivity per second).
        const float step = 5 * std::max(v->steeringSensitivity, 0.05f) * dt;
        auto move = [step](float at, int side) {  // side: -1 left, 1 right, 0 let go
            float towards = side == 0 ? 0.f : float(side);
            return at < towards ? std::min(at + step, towards) : std::max(at - step, towards);
        };
        int held = rightFinger_.down ? 1 : leftFinger_.down ? -1 : 0;
        float ahead = v->steerInput;
        for (int frame = 0; frame < kFingerLagFrames; ++frame) ahead = move(ahead, held);
        int best = 0;
        float bestErr = std::abs(move(ahead, 0) - target);
        for (int side : {-1, 1}) {
            float err = std::abs(move(ahead, side) - target);
            if (err < bestErr - 1e-4f) best = side, bestErr = err;
        }
        right = best == 1;
        left = best == -1;
    } else {
        bool on = std::fmod(phase_, kCycleSeconds) < std::abs(target) * kCycleSeconds;
        right = on && target > 0;
        left = on && target < 0;
    }
    Hold(leftFinger_, left, Centre(*left_.get()));
    Hold(rightFinger_, right, Centre(*right_.get()));
}

void TouchDriver::Steer(World& world, float steer, float dt) {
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
        SteerWithButtons(steer, dt);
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
                        bool reverseEngaged, float handbrake) {
    FindControls(world);
    phase_ += dt;
    float inCycle = std::fmod(phase_, kCycleSeconds);
    bool braking = brake > 0.02f && speedMs > kBrakeCutoffMs;
    if (handbrake > 0.5f || (brake > 0.5f && speedMs <= kBrakeCutoffMs)) {
        Park(world, true);
    } else if (gas > 0.02f) {
        Park(world, false);
        // Released only once the vehicle shows it: the engine would pull against the brake.
        if (VehicleController* v = vehicle_.get(); v && v->handbrakeInput > 0.5f) gas = 0;
    } else {
        Park(world, parkFinger_.down || (vehicle_ && vehicle_->handbrakeInput > 0.5f));
    }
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
    Steer(world, steer, dt);
}

void TouchDriver::Reverse(World& world, float pedal, float steer, float dt, bool keepParked) {
    FindControls(world);
    phase_ += dt;
    float inCycle = std::fmod(phase_, kCycleSeconds);
    // In reverse the brake pedal drives: not against the parking brake.
    bool parked = vehicle_ && vehicle_->handbrakeInput > 0.5f;
    if (pedal > 0.02f && !keepParked) Park(world, false);
    if (HoldButton* g = gas_.get()) Hold(gasFinger_, false, Centre(*g));
    if (HoldButton* b = brake_.get())
        Hold(brakeFinger_,
             pedal > 0.02f && inCycle < pedal * kCycleSeconds && (keepParked || !parked),
             Centre(*b));
    Steer(world, steer, dt);
}

void TouchDriver::LiftAll() {
    for (Finger* f :
         {&gasFinger_, &brakeFinger_, &wheelFinger_, &leftFinger_, &rightFinger_, &parkFinger_})
        Hold(*f, false, f->at);
    if (Input* input = Input::Get()) input->SetEmulatedTilt(0, 0);
}

}  // namespace boleia

// TouchDriver: the robot driver's hands on a phone's screen. Instead of writing the vehicle's
// inputs it puts fingers on the on-screen controls, as a player does: the accelerator and the
// brake held for a share of each fifth of a second (the pedal's amount), the steering wheel
// turned by a finger dragged round its rim (or the left / right buttons held, or the emulated
// accelerometer tilted, whichever the controller layout shows). With the buttons, a finger
// holds the side the followed vehicle's wheels must still turn to and lifts once they point
// where wanted (the wheels ease towards a held button and back to the middle when it is let
// go), so the steer is as fine as one frame of that easing.
// Below 1.4 m/s the brake is left alone: under 3 km/h the automatic gearbox takes a held brake
// as a wish to reverse, and a finger lifts a frame or two late. A stop is finished with the
// parking brake instead (a tap on its on-screen toggle), since in gear the idling engine creeps
// the truck on; the next wish to move taps it off again. In reverse the automatic gearbox swaps
// the pedals (the brake drives backwards, the accelerator brakes), and the fingers follow:
// Reverse backs up on the brake pedal.
#pragma once

#include "platform/core/world.h"
#include "platform/vehicle/vehicle_controller.h"  // Ref<VehicleController> reads need the type
#include "platform/vehicle_controls/vehicle_controls.h"

namespace boleia {

class TouchDriver {
public:
    // The on-screen parking-brake toggle, found by its object's name.
    static constexpr const char* kParkBrakeButton = "ToggleParkBrake";

    // The vehicle the fingers drive: its wheels' steer is what the steering buttons aim at, and
    // its handbrake input tells whether the parking brake is on. Without one the buttons are
    // held for the steer's share of each cycle and the parking brake is never touched.
    void Follow(VehicleController* vehicle);
    // Pedals 0..1, steer -1..1 (right positive), the vehicle's speed in m/s. `reverseEngaged`:
    // the automatic gearbox is in reverse, so a wish to brake (or to go forward) is served by
    // the accelerator. `handbrake` > 0.5, or a firm brake below 1.4 m/s, asks for the parking
    // brake (the stop's end); a wish to accelerate releases it.
    void Apply(World& world, float gas, float brake, float steer, float speedMs, float dt,
               bool reverseEngaged = false, float handbrake = 0);
    // Backs up: the brake pedal held for `pedal` (0..1) of each cycle, which at a standstill
    // also engages reverse in the automatic gearbox; steer as in Apply (the wheels' own sense).
    // A pedal above zero releases the parking brake first, unless `keepParked` (engaging
    // reverse at a standstill: the brake pedal does it with the parking brake on).
    void Reverse(World& world, float pedal, float steer, float dt, bool keepParked = false);
    // Every finger off the screen (queued to the current world's input); the parking brake
    // stays as it is.
    void LiftAll();
    // Whether the accelerator was found on the screen at the last Apply.
    bool sawControls() const { return bool(gas_); }
    // The controls were on the screen and are gone: a panel has the screen (the delivery panel
    // at the destination, say), and fingers can drive no further until it closes.
    bool controlsGone() const { return seenControls_ && !gas_; }

private:
    struct Finger {
        int id;
        bool down = false;
        Vector2 at{0};  // window pixels
    };
    void FindControls(World& world);
    void Hold(Finger& f, bool on, Vector2 where);
    void Steer(World& world, float steer, float dt);
    void SteerWithButtons(float steer, float dt);
    // Taps the parking-brake toggle when the brake is not as wanted (one tap at a time: the
    // vehicle shows the change a frame or two later).
    void Park(World& world, bool on);

    Ref<HoldButton> gas_, brake_, left_, right_;
    Ref<SteeringWheelControl> wheel_;
    Ref<PointerHandler> parkBrake_;
    Ref<VehicleController> vehicle_;
    double lastSearch_ = -1;
    bool seenControls_ = false;
    float phase_ = 0;
    // Each driver its own fingers (20..43), so that one lifting and the next pressing in the
    // same frame never share a finger.
    static int NextFingerBase();
    int base_ = NextFingerBase();
    Finger gasFinger_{base_}, brakeFinger_{base_ + 1}, wheelFinger_{base_ + 2},
        leftFinger_{base_ + 3}, rightFinger_{base_ + 4}, parkFinger_{base_ + 5};
    double parkTapAt_ = -1;     // game time of the last parking-brake tap
    float pointerDegrees_ = 0;  // where the wheel finger is round the rim, from the top
    float commanded_ = 0;       // the wheel angle the finger's moves add up to
};

}  // namespace boleia

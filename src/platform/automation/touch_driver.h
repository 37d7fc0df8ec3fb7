// TouchDriver: the robot driver's hands on a phone's screen. Instead of writing the vehicle's
// inputs it puts fingers on the on-screen controls, as a player does: the accelerator and the
// brake held for a share of each fifth of a second (the pedal's amount), the steering wheel
// turned by a finger dragged round its rim (or the left / right buttons held, or the emulated
// accelerometer tilted, whichever the controller layout shows). Below 1 m/s the brake is left
// alone: at a standstill the automatic gearbox would take it as a wish to reverse. In reverse
// the automatic gearbox swaps the pedals (the brake drives backwards, the accelerator brakes),
// and the fingers follow: Reverse backs up on the brake pedal.
#pragma once

#include "platform/core/world.h"
#include "platform/vehicle_controls/vehicle_controls.h"

namespace boleia {

class TouchDriver {
public:
    // Pedals 0..1, steer -1..1 (right positive), the vehicle's speed in m/s. `reverseEngaged`:
    // the automatic gearbox is in reverse, so a wish to brake (or to go forward) is served by
    // the accelerator, and below 1 m/s the truck is left to roll to rest.
    void Apply(World& world, float gas, float brake, float steer, float speedMs, float dt,
               bool reverseEngaged = false);
    // Backs up: the brake pedal held for `pedal` (0..1) of each cycle, which at a standstill
    // also engages reverse in the automatic gearbox; steer as in Apply (the wheels' own sense).
    void Reverse(World& world, float pedal, float steer, float dt);
    void LiftAll();  // every finger off the screen (queued to the current world's input)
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
    void Steer(World& world, float steer);

    Ref<HoldButton> gas_, brake_, left_, right_;
    Ref<SteeringWheelControl> wheel_;
    double lastSearch_ = -1;
    bool seenControls_ = false;
    float phase_ = 0;
    // Each driver its own fingers (20..39), so that one lifting and the next pressing in the
    // same frame never share a finger.
    static int NextFingerBase();
    int base_ = NextFingerBase();
    Finger gasFinger_{base_}, brakeFinger_{base_ + 1}, wheelFinger_{base_ + 2},
        leftFinger_{base_ + 3}, rightFinger_{base_ + 4};
    float pointerDegrees_ = 0;  // where the wheel finger is round the rim, from the top
    float commanded_ = 0;       // the wheel angle the finger's moves add up to
};

}  // namespace boleia

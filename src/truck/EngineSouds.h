// EngineSouds: the sounds that follow the truck's state changes, on top of the engine's own
// voice: engine start and stop, the reverse beeper, the turbo whistle (volume and pitch with
// rpm between rpmMinTurbo and rpmMaxTurbo), the air-brake hiss when the pedal is let go (from
// above 0.2 to below 0.1), the handbrake set and released, and the engine brake. Each sound
// has its own source, set by the scene; it reads the controller and writes nothing to it.
#pragma once

#include "platform/audio/audio.h"
#include "platform/vehicle/vehicle_controller.h"

namespace boleia {

class EngineSouds : public Behaviour {
public:
    Ref<VehicleController> car;
    Ref<AudioSource> startSound, stopSound;
    Ref<AudioSource> reverseSound;
    bool usarTurbo = false;
    Ref<AudioSource> turboSound;
    float turboVolumeMax = 1;
    float rpmMinTurbo = 2000, rpmMaxTurbo = 5000;  // rpm
    Ref<AudioSource> freioArSound;
    Ref<AudioSource> handbrakeOnSound, handbrakeOffSound;
    float handbrakeThreshold = 0.5f;  // handbrake input that counts as set
    Ref<AudioSource> freioMotorSound;
    // Values from the last frame.
    bool lastEngineState = false;
    bool reversePlaying = false;
    float lastBrakeInput = 0;
    bool lastHandbrakeActive = false;

    // The whistle's boost for an engine speed: 0..1 across the range, 0 when it is empty.
    float TurboBoost(float rpm) const;

    void Update() override;

    BOLEIA_FIELDS(EngineSouds, car, startSound, stopSound, reverseSound, usarTurbo, turboSound,
                  turboVolumeMax, rpmMinTurbo, rpmMaxTurbo, freioArSound, handbrakeOnSound,
                  handbrakeOffSound, handbrakeThreshold, freioMotorSound, lastEngineState,
                  reversePlaying, lastBrakeInput, lastHandbrakeActive)

private:
    bool freioMotorPlaying_ = false;
};

}  // namespace boleia

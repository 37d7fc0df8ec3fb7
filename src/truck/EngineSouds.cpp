// EngineSouds: start, stop, reverse beeper, turbo, air brake, handbrake and engine brake sounds.
#include "truck/EngineSouds.h"

#include <algorithm>

namespace boleia {

namespace {
// Compares the controller's state with values kept from the previous frame and sounds the changes.
// Engine start and stop, air brake and handbrake play once on a change, while beeper, turbo and
// engine brake play and stop with their condition. Without a controller Update returns early and
// the kept values stay as they were.
void PlayOnce(AudioSource* source) {
    if (source && source->clip) source->PlayOneShot(source->clip);
}
}  // namespace

float EngineSouds::TurboBoost(float rpm) const {
    // Equal limits would divide by zero. With 2000 to 5000, 3500 rpm gives 0.5: half of
    // turboVolumeMax and a pitch of 1.25.
    if (rpmMaxTurbo == rpmMinTurbo) return 0;
    return std::clamp((rpm - rpmMinTurbo) / (rpmMaxTurbo - rpmMinTurbo), 0.f, 1.f);
}

void EngineSouds::Update() {
    VehicleController* c = car.get();
    if (!c) return;
    const bool running = c->engineRunning;
    if (running && !lastEngineState) PlayOnce(startSound.get());
    if (!running && lastEngineState) PlayOnce(stopSound.get());
    lastEngineState = running;

    if (AudioSource* beeper = reverseSound.get()) {
        if (c->direction == -1 && !c->NGear) {
            if (!reversePlaying) beeper->Play(), reversePlaying = true;
        } else if (reversePlaying) {
            beeper->Stop(), reversePlaying = false;
        }
    }

    if (AudioSource* turbo = turboSound.get(); usarTurbo && turbo) {
        if (running) {
            if (!turbo->isPlaying()) turbo->Play();
            const float b = TurboBoost(c->engineRPM);
            turbo->volume = b * turboVolumeMax;
            turbo->pitch = 1 + 0.5f * b;
        } else if (turbo->isPlaying()) {
            turbo->Stop();
        }
    }

    if (freioArSound && c->brakeInput < 0.1f && lastBrakeInput > 0.2f) PlayOnce(freioArSound.get());
    // Stored after the test; stored before it, both sides would hold the same value and the hiss
    // could never play.
    lastBrakeInput = c->brakeInput;

    const bool handbrake = c->handbrakeInput >= handbrakeThreshold;
    if (handbrake && !lastHandbrakeActive) PlayOnce(handbrakeOnSound.get());
    if (!handbrake && lastHandbrakeActive) PlayOnce(handbrakeOffSound.get());
    lastHandbrakeActive = handbrake;

    if (AudioSource* bark = freioMotorSound.get()) {
        if (c->engineBrakeWorking) {
            // Also plays again when the source has ended by itself while the engine brake still
            // works.
            if (!freioMotorPlaying_ || !bark->isPlaying()) bark->Play(), freioMotorPlaying_ = true;
        } else if (freioMotorPlaying_) {
            bark->Stop(), freioMotorPlaying_ = false;
        }
    }
}

}  // namespace boleia

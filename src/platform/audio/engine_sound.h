// DieselEngineSound: the running engine's voice. Two loops of the sound bank play on this
// object: their pitch follows rpm (pitch = rpm / SoundBank::kEngineLoopRpm) and their mix
// follows load (light-load clatter fades into the loaded engine's deeper bark). It fades in
// when `running` turns on and out when it turns off. The owner writes rpm, load and running
// every frame (the vehicle controller's engine values).
#pragma once

#include "platform/audio/audio.h"

namespace boleia {

class DieselEngineSound : public Component {
public:
    bool running = false;
    float rpm = 800;                // engine speed, rpm
    float load = 0;                 // 0 coasting .. 1 full throttle under load
    float volume = 1;               // at full load
    float idleVolume = 0.55f;       // at no load
    float spatialBlend = 1;         // a truck's engine sits in the world
    float minDistance = 6;          // metres
    float fadeSeconds = 0.25f;      // fade in and out with running
    float loadResponse = 6;         // per second: how fast the mix follows load
    Ref<AudioSource> idleSource;    // made on Awake when not set
    Ref<AudioSource> loadedSource;  // made on Awake when not set

    float pitch() const;  // what the loops play at for the current rpm
    void Awake() override;
    void LateUpdate() override;
    BOLEIA_FIELDS(DieselEngineSound, running, rpm, load, volume, idleVolume, spatialBlend,
                  minDistance, idleSource, loadedSource)

private:
    float fade_ = 0, mixedLoad_ = 0;
};

}  // namespace boleia

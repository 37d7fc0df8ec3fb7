// DieselEngineSound: two engine loops, pitched by rpm and cross-faded by load.
#include "platform/audio/engine_sound.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/sound_bank.h"

namespace boleia {

// A ratio, so half of the loop's rpm plays at 0.5. Below a fifth, or with a non-finite rpm, it
// stays at 0.2.
float DieselEngineSound::pitch() const {
    float r = std::isfinite(rpm) ? rpm : 0;
    return std::clamp(r / SoundBank::kEngineLoopRpm, 0.2f, 4.f);
}

void DieselEngineSound::Awake() {
    auto make = [&](Ref<AudioSource>& slot, std::shared_ptr<AudioClip> clip) {
        if (!slot) slot = gameObject().AddComponent<AudioSource>();
        AudioSource* s = slot.get();
        // A source or clip that is already set is kept, but the settings below overwrite its own.
        if (!s->clip) s->clip = std::move(clip);
        s->playOnAwake = false;
        s->loop = true;
        s->volume = 0;
    };
    make(idleSource, SoundBank::DieselEngineIdle());
    make(loadedSource, SoundBank::DieselEngineLoaded());
}

void DieselEngineSound::LateUpdate() {
    float dt = world().time().unscaledDeltaTime;
    float step = fadeSeconds > 0 ? dt / fadeSeconds : 1;
    fade_ = std::clamp(fade_ + (running ? step : -step), 0.f, 1.f);
    float target = std::isfinite(load) ? std::clamp(load, 0.f, 1.f) : 0;
    // Closes part of the gap each frame: at 60 frames per second and loadResponse 6, a tenth. The
    // clamp prevents overshoot on long frames.
    mixedLoad_ += (target - mixedLoad_) * std::clamp(dt * loadResponse, 0.f, 1.f);
    float loudness = fade_ * (idleVolume + (volume - idleVolume) * mixedLoad_);
    // Equal-power cross-fade, so the engine does not dip half-way between the loops.
    float idleShare = std::cos(mixedLoad_ * 1.5707964f),
          loadShare = std::sin(mixedLoad_ * 1.5707964f);
    for (auto [ref, share] : {std::pair{idleSource, idleShare}, {loadedSource, loadShare}}) {
        AudioSource* s = ref.get();
        if (!s) continue;
        s->pitch = pitch();
        s->volume = loudness * share;
        s->spatialBlend = spatialBlend;
        s->minDistance = minDistance;
        bool audible = fade_ > 0;
        // Tests the fade, not the share, so a loop with zero share still runs and both start
        // together. Fields are set first because Play applies them at once.
        if (audible && !s->isPlaying()) s->Play();
        if (!audible && s->isPlaying()) s->Stop();
    }
}

}  // namespace boleia

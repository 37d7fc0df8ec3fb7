// AudioMixer: exposed mix parameters and what they mean for the device (gain, low-pass).
#include <algorithm>
#include <cmath>

#include "platform/audio/audio.h"

namespace boleia {

namespace {
// Keeps named mix parameters with their ranges and turns two of them into the linear gain and
// high-frequency gain. Values are stored as given and clamped only when those gains are computed,
// while a revision counter rises on each successful write so a reader can notice changes.
constexpr float kLowpassReferenceHz = 5000;  // OpenAL's EFX low-pass works at this reference
}

AudioMixer::AudioMixer() {
    ExposeParameter(kMasterVolume, 0, -80, 20);
    ExposeParameter(kMasterLowpass, 22000, 10, 22000);
}

void AudioMixer::ExposeParameter(std::string name, float defaultValue, float min, float max) {
    // Exposing a name again replaces its range and resets its value to the default.
    parameters_[std::move(name)] = {defaultValue, defaultValue, min, max};
    ++revision_;
}

bool AudioMixer::SetFloat(std::string_view name, float value) {
    auto it = parameters_.find(name);
    if (it == parameters_.end() || !std::isfinite(value)) return false;
    // Not clamped here: after setting -100 dB, GetFloat returns -100 while masterGain gives 0.
    it->second.value = value;
    ++revision_;
    return true;
}

bool AudioMixer::GetFloat(std::string_view name, float* value) const {
    auto it = parameters_.find(name);
    if (it == parameters_.end()) return false;
    if (value) *value = it->second.value;
    return true;
}

bool AudioMixer::ClearFloat(std::string_view name) {
    auto it = parameters_.find(name);
    if (it == parameters_.end()) return false;
    it->second.value = it->second.defaultValue;
    ++revision_;
    return true;
}

float AudioMixer::masterGain() const {
    // Dereferenced unchecked: the constructor exposes this name and nothing here erases
    // parameters.
    const Parameter& p = parameters_.find(kMasterVolume)->second;
    float db = std::clamp(p.value, p.min, p.max);
    if (db <= -80) return 0;
    // 20 dB gives 10, -20 dB gives 0.1.
    return std::pow(10.f, db / 20.f);
}

float AudioMixer::lowpassGainHF() const {
    const Parameter& p = parameters_.find(kMasterLowpass)->second;
    float cutoff = std::clamp(p.value, p.min, p.max);
    // The formula would give about 0.9987 at 22000, not exactly 1.
    if (cutoff >= p.max) return 1;  // the top of the range is "no filter"
    float ratio = kLowpassReferenceHz / cutoff;
    return std::clamp(1.f / std::sqrt(1.f + ratio * ratio * ratio * ratio), 0.f, 1.f);
}

}  // namespace boleia

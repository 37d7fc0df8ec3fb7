// Audio: clips, sources, the listener and the game's mix, played through OpenAL Soft.
//
//   AudioClip     PCM samples: synthesized in code (FromSamples, the sound bank) or read from WAV
//   AudioSource   a component that plays a clip at its object (Play, Stop, PlayOneShot, ...)
//   AudioListener the ears: the first active one, else the object tagged "MainCamera"
//   AudioMixer    the mix with the exposed "MasterVolume" (dB) and "MasterLowpass" (Hz)
//   AudioSystem   the world's device; applies listener, positions and the mix after LateUpdate
//
// Each world opens its own device on first use (ALSOFT_DRIVERS=null in headless runs). When no
// device opens at all the game still runs: sources keep their state and a clock, so isPlaying
// ends after the clip's length, and nothing is heard ("AUDIO:" logged once per run).
// Distances are metres; a 3D source keeps full volume up to minDistance and falls off as
// minDistance / distance beyond it (-6 dB per doubling of distance), flat past
// maxDistance. Stereo clips are never positioned: give 3D sources mono clips.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/world.h"

namespace boleia {

// [SECTION] Clips
class AudioClip {
public:
    // Interleaved samples in -1..1 (clamped), 1 or 2 channels, 8000..192000 Hz. Null with
    // *error on bad arguments.
    static std::shared_ptr<AudioClip> FromSamples(std::string name, int channels, int frequency,
                                                  std::span<const float> interleaved,
                                                  std::string* error = nullptr);
    // RIFF/WAVE: PCM of 8, 16, 24 or 32 bits, or 32-bit float; mono or stereo (also in the
    // extensible header). Null with *error saying what is wrong; nothing is read past the end.
    static std::shared_ptr<AudioClip> FromWAV(std::string name, std::span<const uint8_t> bytes,
                                              std::string* error);
    static std::shared_ptr<AudioClip> LoadWAV(const std::filesystem::path& file,
                                              std::string* error);

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    int samples() const { return int(pcm_.size()) / channels_; }           // frames, per channel
    float length() const { return float(samples()) / float(frequency_); }  // seconds
    std::span<const int16_t> pcm() const { return pcm_; }                  // interleaved 16-bit
    std::vector<uint8_t> EncodeWAV() const;                                // 16-bit PCM RIFF/WAVE

private:
    AudioClip() = default;
    std::string name_;
    int channels_ = 1;
    int frequency_ = 44100;
    std::vector<int16_t> pcm_;
};

// [SECTION] Mix
// The game's one mix. Only exposed parameters can be set; the two the game uses are exposed
// from the start. Reads and writes are cheap; the system applies changes at its next pass.
class AudioMixer {
public:
    static constexpr const char* kMasterVolume = "MasterVolume";    // dB, -80..20, default 0
    static constexpr const char* kMasterLowpass = "MasterLowpass";  // Hz, 10..22000, default 22000

    AudioMixer();
    // False (and nothing changes) for a name that is not exposed or a value that is not finite.
    bool SetFloat(std::string_view name, float value);
    bool GetFloat(std::string_view name, float* value) const;
    bool ClearFloat(std::string_view name);  // back to the parameter's default
    void ExposeParameter(std::string name, float defaultValue, float min, float max);

    float masterGain() const;  // linear, from "MasterVolume"; -80 dB and below is silence
    // What the EFX low-pass keeps at its 5 kHz reference for the "MasterLowpass" cutoff: the
    // response of a 2nd-order Butterworth low-pass there, 1 at 22 kHz, about 0.34 at 3 kHz.
    float lowpassGainHF() const;
    uint64_t revision() const { return revision_; }  // grows with every change

private:
    struct Parameter {
        float value, defaultValue, min, max;
    };
    std::map<std::string, Parameter, std::less<>> parameters_;
    uint64_t revision_ = 1;
};

// [SECTION] Components
class AudioSystem;

class AudioSource : public Component {
public:
    std::shared_ptr<AudioClip> clip;
    bool playOnAwake = true;  // plays whenever the source is enabled with a clip
    bool loop = false;
    bool mute = false;
    float volume = 1;        // 0..1
    float pitch = 1;         // playback rate: 2 is an octave up; 0.05..8
    float spatialBlend = 0;  // 0 plays flat (2D), 1 fully positioned (3D)
    float minDistance = 1;   // metres at full volume
    float maxDistance = 500;

    void Play();  // from the start; a disabled or inactive source does not play
    void Stop();  // the clip and every one-shot
    void Pause();
    void UnPause();
    // Plays another clip over whatever plays, at this source, with volume × volumeScale.
    void PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale = 1);
    bool isPlaying() const;  // the clip or a one-shot is sounding (paused is not playing)
    float time() const;      // seconds into the clip

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    bool WantsFrameHooks() const override { return false; }
    BOLEIA_FIELDS(AudioSource, playOnAwake, loop, mute, volume, pitch, spatialBlend, minDistance,
                  maxDistance)

private:
    AudioSystem& system();
    AudioSystem* system_ = nullptr;
};

class AudioListener : public Component {
public:
    bool WantsFrameHooks() const override { return false; }
    BOLEIA_FIELDS(AudioListener)
};

// [SECTION] System
class AudioSystem : public WorldSystem {
public:
    // The world's audio; the first call opens the default device (or goes silent).
    static AudioSystem& Of(World& world);
    // A device that mixes only when RenderMix asks, at `sampleRate`, stereo float: exact
    // and repeatable, for tests and offline captures. Replaces nothing: call before Of.
    static AudioSystem& OpenLoopback(World& world, int sampleRate = 44100);
    // No device at all (servers, bots): everything works and nothing is heard, as when no
    // device opens. Call before Of.
    static AudioSystem& OpenSilent(World& world);

    ~AudioSystem() override;

    AudioMixer& mixer() { return mixer_; }
    bool hasDevice() const;                 // false: silent
    const std::string& deviceName() const;  // "" when silent
    bool hasLowpass() const;                // the device took the EFX extension

    // Loopback devices: applies the current state, then mixes frames × 2 interleaved floats
    // into `stereo`. Returns the frames mixed (0 for a real or no device).
    int RenderMix(std::span<float> stereo);

    void Render(World& world) override;  // listener, positions, gains, the mix
    void OnComponentDestroyed(Component& component) override;

    struct Impl;

private:
    friend class AudioSource;
    explicit AudioSystem(World& world);
    World& world_;
    AudioMixer mixer_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace boleia

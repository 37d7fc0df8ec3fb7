// AudioSystem and AudioSource: the OpenAL Soft device of a world, its voices, and the silent
// stand-in used when no device opens.
//
// [SECTION] Device          opening (default or loopback), EFX, the once-per-run log lines
// [SECTION] Voices          AL sources and buffers, the silent clock
// [SECTION] Frame pass      listener, positions, gains and the low-pass after LateUpdate
// [SECTION] AudioSource     the component's operations
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_map>

#include "platform/audio/audio.h"
#include "platform/core/log.h"

namespace boleia {

namespace {
constexpr size_t kMaxOneShotsPerSource = 8;  // more steals the oldest
std::atomic<bool> g_loggedSilent{false};
std::atomic<bool> g_loggedDevice{false};
std::atomic<bool> g_loggedVoices{false};

// The exchange returns the flag's old value, so the first caller writes and later ones stay quiet,
// across all worlds in the process. g_loggedSilent is shared by two messages: whichever comes
// first suppresses the other.
void LogOnce(std::atomic<bool>& flag, LogLevel level, const std::string& text) {
    if (!flag.exchange(true)) Log::Write(level, text);
}
}  // namespace

// The listener's place: positions are handed to OpenAL relative to it, so handedness and
// spatial blend are settled here and not by OpenAL's own listener.
struct ListenerFrame {
    // The defaults put the listener at the origin, unrotated, which is what FindListener returns
    // when the world has neither an enabled listener nor a main camera.
    Vector3 position{0};
    Quaternion inverseRotation = QuaternionIdentity();
};

// Holds the OpenAL state for one world. AudioSource calls change voices at once, and Sync later
// pushes every owner's current fields to its voices. A null context means silence: voices then
// carry no AL source, and their play state is worked out from startTime instead.
struct AudioSystem::Impl {
    // A voice has no destructor that frees its AL source, so it must go through Release before it
    // is dropped. It holds its clip strongly, which keeps the clip's buffer from being deleted
    // while attached.
    struct Voice {
        ALuint source = 0;  // 0: no AL voice (silent device or out of voices)
        std::shared_ptr<AudioClip> clip;
        float volumeScale = 1;
        bool started = false;  // Play was called and Stop was not (the silent clock runs)
        bool paused = false;
        double startTime = 0;  // unscaled seconds, silent clock
        double pausedAt = 0;
    };
    struct SourceState {
        Voice main;
        std::vector<Voice> shots;
    };

    World& world;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    std::string name;
    bool efx = false;
    ALuint filter = 0;
    LPALGENFILTERS genFilters = nullptr;
    LPALDELETEFILTERS deleteFilters = nullptr;
    LPALFILTERI filteri = nullptr;
    LPALFILTERF filterf = nullptr;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;

    // Keyed by raw pointer and dereferenced in Sync, so an entry must be erased before its
    // AudioSource dies. OnComponentDestroyed does that.
    std::unordered_map<const AudioSource*, SourceState> sources;
    struct Buffer {
        // Weak, so the buffer cache does not keep a clip alive. Expiry is the signal that the
        // buffer can be deleted.
        std::weak_ptr<AudioClip> clip;
        ALuint id = 0;
    };
    std::unordered_map<const AudioClip*, Buffer> buffers;
    // The mixer revision last written to the filter, letting ApplyMix skip the reattachment of
    // voices when nothing changed.
    uint64_t appliedMix = 0;

    explicit Impl(World& w) : world(w) {}

    // [SECTION] Device
    bool live() const { return context != nullptr; }
    // AL calls act on the current context, which is shared by the process, so with several worlds
    // each entry point must bind its own first. It does nothing for a silent world.
    void Bind() const {
        if (context && alcGetCurrentContext() != context) alcMakeContextCurrent(context);
    }

    // On failure the context stays null and the system keeps working on the silent clock.
    void OpenDefault() {
        device = alcOpenDevice(nullptr);
        if (!device) {
            LogOnce(g_loggedSilent, LogLevel::Warning,
                    "AUDIO: no audio device could be opened; the game runs without sound");
            return;
        }
        FinishOpen(nullptr);
    }

    void OpenLoopback(int sampleRate) {
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
            Log::Error("AUDIO: this OpenAL has no loopback device (ALC_SOFT_loopback)");
            return;
        }
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        // Kept for RenderMix, which pulls the mixed samples itself because a loopback device plays
        // to no hardware.
        renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
            alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        device = open ? open(nullptr) : nullptr;
        if (!device || !renderSamples) {
            Log::Error("AUDIO: the loopback device could not be opened");
            return;
        }
        loopback = true;
        // Key and value pairs ended by a zero. Stereo float must match the interleaved float span
        // that RenderMix hands to renderSamples.
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                     ALC_STEREO_SOFT,
                                     ALC_FORMAT_TYPE_SOFT,
                                     ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY,
                                     sampleRate,
                                     0};
        FinishOpen(attributes);
    }

    // Shared by both ways of opening. Expects an open device, and closes it again if no context
    // comes, so the system falls back to silence.
    void FinishOpen(const ALCint* attributes) {
        context = alcCreateContext(device, attributes);
        if (!context) {
            alcCloseDevice(device);
            device = nullptr;
            LogOnce(g_loggedSilent, LogLevel::Warning,
                    "AUDIO: the audio device gave no context; the game runs without sound");
            return;
        }
        alcMakeContextCurrent(context);
        const ALCchar* deviceText = alcGetString(device, ALC_DEVICE_SPECIFIER);
        name = deviceText ? deviceText : "";
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);  // gain minDistance / distance, rolloff 1
        // Turns off Doppler shift, so pitch comes from the owner's field alone.
        alDopplerFactor(0);
        if (alcIsExtensionPresent(device, "ALC_EXT_EFX")) {
            genFilters = reinterpret_cast<LPALGENFILTERS>(alGetProcAddress("alGenFilters"));
            deleteFilters =
                reinterpret_cast<LPALDELETEFILTERS>(alGetProcAddress("alDeleteFilters"));
            filteri = reinterpret_cast<LPALFILTERI>(alGetProcAddress("alFilteri"));
            filterf = reinterpret_cast<LPALFILTERF>(alGetProcAddress("alFilterf"));
            // The filter is used only if all four entry points were found, since a partial set
            // could create one but not set or delete it.
            if (genFilters && deleteFilters && filteri && filterf) {
                // Clears any older error, so the check below reports on these two filter calls
                // alone.
                alGetError();
                genFilters(1, &filter);
                filteri(filter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
                efx = alGetError() == AL_NO_ERROR;
                if (!efx && filter) deleteFilters(1, &filter), filter = 0;
            }
        }
        ALCint frequency = 0;
        alcGetIntegerv(device, ALC_FREQUENCY, 1, &frequency);
        std::string line = "AUDIO: device \"" + name + "\", " + std::to_string(frequency) +
                           " Hz, low-pass " + (efx ? "on" : "unavailable");
        if (!g_loggedDevice.exchange(true))
            Log::Info(line);
        else
            Log::Debug(line);
    }

    // Order matters: sources go before the buffers they have attached, because OpenAL refuses to
    // delete a buffer in use, and the context must stop being current before it is destroyed. A
    // second call returns at the null context.
    void Close() {
        if (!context) return;
        Bind();
        for (auto& [owner, state] : sources) {
            Release(state.main);
            for (Voice& v : state.shots) Release(v);
        }
        sources.clear();
        for (auto& [key, buffer] : buffers) alDeleteBuffers(1, &buffer.id);
        buffers.clear();
        if (filter) deleteFilters(1, &filter);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
        context = nullptr;
        device = nullptr;
    }

    // [SECTION] Voices
    double Now() const { return world.time().unscaledTime; }

    // Uploads a clip on first use and shares the buffer between all voices that play it. Returns 0
    // when the upload fails, which callers treat as nothing to play, and a failed clip is not
    // cached, so the next Start tries again.
    ALuint BufferFor(const std::shared_ptr<AudioClip>& clip) {
        auto it = buffers.find(clip.get());
        if (it != buffers.end() && !it->second.clip.expired()) return it->second.id;
        if (it != buffers.end()) {  // a dead clip's address came back: its buffer is free
            alDeleteBuffers(1, &it->second.id);
            buffers.erase(it);
        }
        alGetError();
        ALuint id = 0;
        alGenBuffers(1, &id);
        auto pcm = clip->pcm();
        alBufferData(id, clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
                     ALsizei(pcm.size() * sizeof(int16_t)), clip->frequency());
        if (alGetError() != AL_NO_ERROR) {
            if (id) alDeleteBuffers(1, &id);
            Log::Error("AUDIO: clip \"" + clip->name() + "\" could not be loaded to the device");
            return 0;
        }
        buffers[clip.get()] = {clip, id};
        return id;
    }

    // Creates the AL source on first need and keeps it for reuse. On false the voice has no
    // source, and VoicePlaying and VoiceTime use the silent clock for it.
    bool EnsureSource(Voice& v) {
        if (!live()) return false;
        if (v.source) return true;
        alGetError();
        alGenSources(1, &v.source);
        if (alGetError() != AL_NO_ERROR) {
            v.source = 0;
            LogOnce(g_loggedVoices, LogLevel::Warning,
                    "AUDIO: the device has no free voices; some sounds are dropped");
            return false;
        }
        // Positions are then read relative to the listener, which stays at OpenAL's default
        // origin. Apply does the conversion.
        alSourcei(v.source, AL_SOURCE_RELATIVE, AL_TRUE);
        if (efx) alSourcei(v.source, AL_DIRECT_FILTER, ALint(filter));
        return true;
    }

    void Release(Voice& v) {
        if (v.source) {
            alSourceStop(v.source);
            // Detaching the buffer lets it be deleted later. Clearing the voice afterwards drops
            // its hold on the clip.
            alSourcei(v.source, AL_BUFFER, 0);
            alDeleteSources(1, &v.source);
        }
        v = {};
    }

    bool VoicePlaying(const Voice& v, bool loop, float pitch) const {
        if (!v.started || v.paused || !v.clip) return false;
        if (v.source) {
            ALint state = 0;
            alGetSourcei(v.source, AL_SOURCE_STATE, &state);
            return state == AL_PLAYING;
        }
        // Silent clock: elapsed time times pitch is the distance played. A 3 s clip started at 10
        // with pitch 2 still plays at 11.4 (2.8 s) and has ended at 11.5 (3.0 s). A loop never
        // ends by itself.
        return loop || (Now() - v.startTime) * double(pitch) < double(v.clip->length());
    }

    float VoiceTime(const Voice& v, bool loop, float pitch) const {
        if (!v.started || !v.clip) return 0;
        if (v.source) {
            ALfloat seconds = 0;
            alGetSourcef(v.source, AL_SEC_OFFSET, &seconds);
            return seconds;
        }
        // While paused, the clock is read at pausedAt, so the position stands still. After 4 s at
        // pitch 1, a 3 s clip reports 1 when looping and 3 when not.
        double t = ((v.paused ? v.pausedAt : Now()) - v.startTime) * double(pitch);
        double length = v.clip->length();
        if (loop) return float(std::fmod(t, length));
        return float(std::min(t, length));
    }

    // Starts or restarts a voice from the beginning. The play state is recorded before a source is
    // sought, so a voice without one still reports as playing for the clip's length.
    void Start(const AudioSource& owner, Voice& v, std::shared_ptr<AudioClip> clip, bool isMain,
               const ListenerFrame& frame) {
        v.clip = std::move(clip);
        v.started = true;
        v.paused = false;
        v.startTime = Now();
        if (!EnsureSource(v)) return;
        // A source must be stopped before its buffer is swapped, since OpenAL rejects the change
        // while it plays or is paused.
        alSourceStop(v.source);
        ALuint buffer = BufferFor(v.clip);
        alSourcei(v.source, AL_BUFFER, ALint(buffer));
        // Applied before playing, so the first samples already have the right gain, pitch and
        // position and do not wait for the next Sync.
        Apply(owner, v, isMain, frame);
        if (buffer) alSourcePlay(v.source);
    }

    // Keeps the AL source and the clip for a quick restart. Release is what gives them back.
    void Stop(Voice& v) {
        v.started = v.paused = false;
        if (v.source) alSourceStop(v.source);
    }

    // [SECTION] Frame pass
    ListenerFrame FindListener() const {
        ListenerFrame frame;
        const Transform* t = nullptr;
        for (AudioListener* l : world.FindObjectsOfType<AudioListener>())
            if (l->enabled()) {
                t = &l->transform();
                break;
            }
        // Without an enabled listener, the object tagged as the main camera hears the world. With
        // neither, the default frame stands.
        if (!t)
            if (GameObject* camera = world.FindWithTag("MainCamera")) t = &camera->transform();
        if (t) {
            frame.position = t->position();
            frame.inverseRotation = glm::inverse(t->rotation());
        }
        return frame;
    }

    // Pushes the owner's fields to one voice, both at Start and on each Sync, so changes to a
    // playing source are heard by the next frame. A voice without a source is left alone.
    void Apply(const AudioSource& owner, const Voice& v, bool isMain, const ListenerFrame& frame) {
        if (!v.source) return;
        // The clamp covers the owner's volume only. A volume of 0.5 with a one-shot scale of 1.5
        // gives 0.75.
        float gain = owner.mute ? 0.f : std::clamp(owner.volume, 0.f, 1.f) * v.volumeScale;
        alSourcef(v.source, AL_GAIN, gain);
        // The finite test is needed because clamp passes NaN through. The lower limit keeps pitch
        // above zero.
        float pitch = std::isfinite(owner.pitch) ? std::clamp(owner.pitch, 0.01f, 8.f) : 1.f;
        alSourcef(v.source, AL_PITCH, pitch);
        // One-shots ignore the owner's loop flag, so a looping source's shots still end and free
        // their slots.
        alSourcei(v.source, AL_LOOPING, isMain && owner.loop ? AL_TRUE : AL_FALSE);
        float blend = std::clamp(owner.spatialBlend, 0.f, 1.f);
        Vector3 local(0);
        if (blend > 0) {
            // Blend shrinks the offset towards the listener: a source 10 units away at blend 0.5
            // is placed 5 units away, softening both direction and distance loss.
            local = frame.inverseRotation * (owner.transform().position() - frame.position) * blend;
            if (!std::isfinite(local.x + local.y + local.z)) local = Vector3(0);
        }
        alSource3f(v.source, AL_POSITION, local.x, local.y, -local.z);  // OpenAL looks down -z
        float minDistance = std::max(owner.minDistance, 0.01f);
        alSourcef(v.source, AL_REFERENCE_DISTANCE, minDistance);
        // Keeps the maximum at or above the reference distance. With minDistance 5, a source 10
        // units away plays at half gain, and beyond maxDistance it gets no quieter.
        alSourcef(v.source, AL_MAX_DISTANCE, std::max(owner.maxDistance, minDistance));
        // A fully flat source sits on the listener, and zero rolloff also removes distance loss.
        alSourcef(v.source, AL_ROLLOFF_FACTOR, blend > 0 ? 1.f : 0.f);
    }

    // Master gain is written on each call, but the filter only when the mixer's revision has
    // moved.
    void ApplyMix(const AudioMixer& mixer) {
        alListenerf(AL_GAIN, mixer.masterGain());
        if (!efx || appliedMix == mixer.revision()) return;
        appliedMix = mixer.revision();
        filterf(filter, AL_LOWPASS_GAIN, 1.f);
        filterf(filter, AL_LOWPASS_GAINHF, mixer.lowpassGainHF());
        // A source copies the filter when it is attached, so every voice is attached again.
        for (auto& [owner, state] : sources) {
            if (state.main.source) alSourcei(state.main.source, AL_DIRECT_FILTER, ALint(filter));
            for (Voice& v : state.shots)
                if (v.source) alSourcei(v.source, AL_DIRECT_FILTER, ALint(filter));
        }
    }

    // Filter first, then positions, then cleanup. The context must be bound before any of it, and
    // a silent world returns at once.
    void Sync(const AudioMixer& mixer) {
        if (!live()) return;
        Bind();
        ApplyMix(mixer);
        ListenerFrame frame = FindListener();
        for (auto& [owner, state] : sources) {
            Apply(*owner, state.main, true, frame);
            for (Voice& v : state.shots) Apply(*owner, v, false, frame);
        }
        // Buffers of clips nobody holds any more; a voice holds its clip while it has it.
        std::erase_if(buffers, [](auto& entry) {
            if (!entry.second.clip.expired()) return false;
            alDeleteBuffers(1, &entry.second.id);
            return true;
        });
    }
};

AudioSystem::AudioSystem(World& world) : world_(world), impl_(std::make_unique<Impl>(world)) {}

AudioSystem::~AudioSystem() {
    impl_->Close();
}

// Returns the world's system, or opens the default device on first request. A failed open still
// adds a system, so later calls find it and do not try again.
AudioSystem& AudioSystem::Of(World& world) {
    if (auto* s = world.GetSystem<AudioSystem>()) return *s;
    auto system = std::unique_ptr<AudioSystem>(new AudioSystem(world));
    system->impl_->OpenDefault();
    return *world.AddSystem(std::move(system));
}

AudioSystem& AudioSystem::OpenLoopback(World& world, int sampleRate) {
    if (auto* s = world.GetSystem<AudioSystem>()) {
        Log::Error("AUDIO: OpenLoopback after the world's audio was opened; call it first");
        return *s;
    }
    auto system = std::unique_ptr<AudioSystem>(new AudioSystem(world));
    system->impl_->OpenLoopback(sampleRate);
    return *world.AddSystem(std::move(system));
}

// No device is opened, so the context stays null and voices run on the world's clock.
AudioSystem& AudioSystem::OpenSilent(World& world) {
    if (auto* s = world.GetSystem<AudioSystem>()) {
        Log::Error("AUDIO: OpenSilent after the world's audio was opened; call it first");
        return *s;
    }
    return *world.AddSystem(std::unique_ptr<AudioSystem>(new AudioSystem(world)));
}

bool AudioSystem::hasDevice() const {
    return impl_->live();
}
const std::string& AudioSystem::deviceName() const {
    return impl_->name;
}
bool AudioSystem::hasLowpass() const {
    return impl_->efx;
}

// Returns the number of stereo frames written, so a span of 1024 floats gives 512. It syncs first
// so that the block reflects the current fields. Without a working loopback device it returns 0
// and leaves the span untouched.
int AudioSystem::RenderMix(std::span<float> stereo) {
    if (!impl_->live() || !impl_->loopback) return 0;
    impl_->Sync(mixer_);
    int frames = int(stereo.size() / 2);
    if (frames > 0) impl_->renderSamples(impl_->device, stereo.data(), frames);
    return frames;
}

void AudioSystem::Render(World&) {
    impl_->Sync(mixer_);
}

// Called with any component, hence the cast. The voices are released before the entry is erased,
// since erasing alone would leave their AL sources allocated.
void AudioSystem::OnComponentDestroyed(Component& component) {
    auto* source = dynamic_cast<AudioSource*>(&component);
    if (!source) return;
    auto it = impl_->sources.find(source);
    if (it == impl_->sources.end()) return;
    impl_->Bind();
    impl_->Release(it->second.main);
    for (auto& v : it->second.shots) impl_->Release(v);
    impl_->sources.erase(it);
}

// [SECTION] AudioSource
AudioSystem& AudioSource::system() {
    // The pointer is cached on first use. Stop, Pause and the queries test system_ directly, so
    // they never open a device just to find nothing playing.
    if (!system_) system_ = &AudioSystem::Of(world());
    return *system_;
}

void AudioSource::Awake() {
    system();
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    Stop();
}

void AudioSource::Play() {
    if (!isActiveAndEnabled()) {
        Log::Debug("AUDIO: " + gameObject().name + ": a disabled audio source does not play");
        return;
    }
    if (!clip) return;
    AudioSystem::Impl& impl = *system().impl_;
    impl.Bind();
    // Creates the entry on first play. The main voice is reused, so playing again restarts the
    // sound instead of layering it.
    auto& state = impl.sources[this];
    impl.Start(*this, state.main, clip, true, impl.FindListener());
}

// Silences the one-shots as well as the main voice, unlike Pause, which touches the main voice
// alone.
void AudioSource::Stop() {
    if (!system_) return;
    AudioSystem::Impl& impl = *system_->impl_;
    auto it = impl.sources.find(this);
    if (it == impl.sources.end()) return;
    impl.Bind();
    impl.Stop(it->second.main);
    for (auto& v : it->second.shots) impl.Stop(v);
}

void AudioSource::Pause() {
    if (!system_) return;
    AudioSystem::Impl& impl = *system_->impl_;
    auto it = impl.sources.find(this);
    if (it == impl.sources.end()) return;
    auto& v = it->second.main;
    if (!impl.VoicePlaying(v, loop, pitch)) return;
    impl.Bind();
    v.paused = true;
    v.pausedAt = impl.Now();
    if (v.source) alSourcePause(v.source);
}

void AudioSource::UnPause() {
    if (!system_) return;
    AudioSystem::Impl& impl = *system_->impl_;
    auto it = impl.sources.find(this);
    if (it == impl.sources.end() || !it->second.main.paused) return;
    auto& v = it->second.main;
    impl.Bind();
    v.paused = false;
    // Moves the start by the length of the pause. Started at 10, paused at 12 and resumed at 15,
    // the start becomes 13, so the position is still 2 s.
    v.startTime += impl.Now() - v.pausedAt;
    if (v.source) alSourcePlay(v.source);
}

// Layers a sound over whatever the source is playing. Finished slots are reused first, then new
// ones are added up to the limit, and after that a ninth overlapping shot replaces the oldest.
void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale) {
    if (!oneShot || !isActiveAndEnabled()) return;
    AudioSystem::Impl& impl = *system().impl_;
    impl.Bind();
    auto& shots = impl.sources[this].shots;
    AudioSystem::Impl::Voice* slot = nullptr;
    for (auto& v : shots)
        if (!impl.VoicePlaying(v, false, pitch)) {
            slot = &v;
            break;
        }
    if (!slot) {
        if (shots.size() >= kMaxOneShotsPerSource) {
            // Steal the one that started first.
            slot = &*std::min_element(shots.begin(), shots.end(),
                                      [](auto& a, auto& b) { return a.startTime < b.startTime; });
        } else {
            slot = &shots.emplace_back();
        }
    }
    slot->volumeScale = std::max(0.f, volumeScale);
    impl.Start(*this, *slot, std::move(oneShot), false, impl.FindListener());
}

bool AudioSource::isPlaying() const {
    if (!system_) return false;
    const AudioSystem::Impl& impl = *system_->impl_;
    auto it = impl.sources.find(this);
    if (it == impl.sources.end()) return false;
    impl.Bind();
    if (impl.VoicePlaying(it->second.main, loop, pitch)) return true;
    for (auto& v : it->second.shots)
        if (impl.VoicePlaying(v, false, pitch)) return true;
    return false;
}

float AudioSource::time() const {
    if (!system_) return 0;
    const AudioSystem::Impl& impl = *system_->impl_;
    auto it = impl.sources.find(this);
    if (it == impl.sources.end()) return 0;
    impl.Bind();
    return impl.VoiceTime(it->second.main, loop, pitch);
}

}  // namespace boleia

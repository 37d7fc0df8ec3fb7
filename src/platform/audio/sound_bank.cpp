// SoundBank: the game's sounds made from oscillators, noise and filters.
//
// [SECTION] Cache and clip making
// [SECTION] Engine           firing events, the two loops, start, stop, engine brake
// [SECTION] Truck            horn, indicator, reverse beeper, turbo, air brake, handbrake, gears
// [SECTION] World            barrier, fuel pump, siren, footsteps, cash
// [SECTION] Music            a four-bar baião-flavoured loop
#include "platform/audio/sound_bank.h"

#include <functional>
#include <map>
#include <string>

#include "platform/audio/synth.h"

namespace boleia::SoundBank {

using namespace synth;

namespace {

// [SECTION] Cache and clip making
std::shared_ptr<AudioClip> Cached(const char* name,
                                  const std::function<std::vector<float>()>& make) {
    // The cache holds its clips until the program ends, so each sound is made once. The name is
    // the key: two sounds sharing one would both return whichever was made first.
    static std::map<std::string, std::shared_ptr<AudioClip>> cache;  // main thread only
    auto& slot = cache[name];
    if (!slot) slot = AudioClip::FromSamples(name, 1, kRate, make());
    return slot;
}

std::vector<float> Silence(float seconds) {
    return std::vector<float>(size_t(Samples(seconds)), 0.f);
}

// [SECTION] Engine
// The loop is 10 four-stroke cycles of a six-cylinder engine at kEngineLoopRpm: 60 firings,
// 882 samples apart, so every part repeats exactly at the loop's end.
constexpr int kCylinders = 6;
// At 1000 rpm this is 20 crankshaft turns. Six cylinders fire three times a turn, which gives the
// 60 firings.
constexpr float kLoopSeconds = 1.2f;
constexpr float kCylinderGain[kCylinders] = {1.0f, 0.86f, 1.1f, 0.93f, 1.05f, 0.9f};

// One combustion: the exhaust boom, a puff of gas and (mostly at light load) the diesel's
// injector clatter.
void Firing(std::vector<float>& b, long at, float amp, float loadAmount, Noise& noise, bool wrap) {
    // Load moves the sound from sharp to deep: from 0 to 1 the boom's decay goes from 0.016 to
    // 0.030, its pitch from 92 to 80 Hz and its level from 0.8 to 1.3 times amp.
    float boomDecay = 0.016f + 0.014f * loadAmount;
    Ring(b, at, 92 - 12 * loadAmount, amp * (0.8f + 0.5f * loadAmount), boomDecay, wrap);
    Ring(b, at, 185, amp * 0.25f, boomDecay * 0.6f, wrap);
    Burst(b, at, noise, Biquad::LowPass(1200 + 1300 * loadAmount),
          amp * (0.35f + 0.4f * loadAmount), 0.006f + 0.004f * loadAmount, wrap);
    // Falls from 0.14 to 0.05 of amp as load rises. The two high rings start 30 and 45 samples
    // after the boom.
    float clatter = amp * (0.14f - 0.09f * loadAmount);
    Ring(b, at + 30, 2300, clatter, 0.0025f, wrap);
    Ring(b, at + 45, 3450, clatter * 0.5f, 0.0018f, wrap);
}

// Builds one loop in place: firings, then lope and roar, then filters and clipping over the whole.
// Steps that could leave a seam use their wrapping or looped form.
std::vector<float> EngineLoop(float loadAmount, uint64_t seed) {
    std::vector<float> b = Silence(kLoopSeconds);
    Noise noise(seed);
    // Adding a half before the cast rounds to nearest, so a float result just under 60 does not
    // become 59 and change the spacing.
    int firings = int(kEngineLoopRpm / 60.f * kCylinders / 2.f * kLoopSeconds + 0.5f);
    // Integer division: the loop length must be a multiple of the firing count, or the last gap
    // would be longer than the rest. 52920 / 60 gives exactly 882.
    long spacing = long(b.size()) / firings;
    for (int i = 0; i < firings; ++i) {
        // At most 6 samples either way on a spacing of 882, under one percent. It is added to the
        // grid position, so errors do not build up.
        long jitter = long(noise.Uniform(-6, 6));  // a real engine is never quite even
        Firing(b, i * spacing + jitter, kCylinderGain[i % kCylinders], loadAmount, noise, true);
    }
    // The half-order lope (25 Hz) and the loaded engine's intake roar.
    for (size_t i = 0; i < b.size(); ++i) {
        float t = float(i) / kRate;
        // 25 Hz makes 30 whole cycles in 1.2 s, so the sine meets itself at the seam. A new
        // frequency here must also fit the loop a whole number of times.
        b[i] += (0.08f + 0.06f * loadAmount) * std::sin(kTwoPi * 25 * t);
        b[i] += 0.05f * loadAmount * noise.Next();
    }
    Biquad::LowPass(1800 + 1400 * loadAmount).RunLooped(b);
    Saturate(b, 1.2f + 1.6f * loadAmount);
    Biquad::HighPass(28).RunLooped(b);  // clipping the lopsided pulses leaves an offset
    // Last, because the filters and the clipping before it change the level.
    Normalize(b, 0.8f);
    return b;
}

// Fires along a speed profile: rate(t) in firings per second; amp(t) scales each firing.
void FireAlong(std::vector<float>& b, float from, float to, Noise& noise,
               const std::function<float(float)>& rate, const std::function<float(float)>& amp,
               float loadAmount) {
    // Adds up fractions of a firing per sample, which keeps the timing right while the rate
    // changes. At 10 per second the first firing comes about 0.1 s after from, not at from itself.
    double phase = 0;
    int count = 0;
    for (long i = Samples(from); i < Samples(to) && i < long(b.size()); ++i) {
        float t = float(i) / kRate;
        phase += double(rate(t)) / kRate;
        if (phase >= 1) {
            // Subtracting one instead of resetting to zero carries the remainder over, so the
            // average rate stays exact.
            phase -= 1;
            Firing(b, i, amp(t) * kCylinderGain[count++ % kCylinders], loadAmount, noise, false);
        }
    }
}

// [SECTION] Truck
std::vector<float> HarmonicTone(float seconds, std::initializer_list<float> freqs, int harmonics,
                                float vibratoHz, float vibratoDepth) {
    // Sums a stack of harmonics for each frequency, the k-th at 1/k strength. Levels are not
    // scaled by the number of tones, so the caller sets the final level. vibratoHz must not be
    // zero, as it is a divisor.
    std::vector<float> b = Silence(seconds);
    for (float f : freqs)
        for (size_t i = 0; i < b.size(); ++i) {
            float t = float(i) / kRate;
            // Vibrato as a phase offset that returns to zero every 1 / vibratoHz seconds.
            float phase =
                f * t - f * vibratoDepth / (kTwoPi * vibratoHz) * std::cos(kTwoPi * vibratoHz * t);
            // The slope of the phase is f × (1 + vibratoDepth × sin), so at depth 0.004 a 311 Hz
            // tone swings by about 1.2 Hz. Each harmonic multiplies the same phase and so bends
            // along with it.
            float s = 0;
            for (int k = 1; k <= harmonics; ++k)
                s += std::sin(kTwoPi * float(k) * phase) / float(k);
            b[i] += s;
        }
    return b;
}

std::vector<float> Hiss(float seconds, float attack, float hold, float decay, float lowHz,
                        float highHz, uint64_t seed) {
    std::vector<float> b = Silence(seconds);
    Noise noise(seed);
    Biquad hp = Biquad::HighPass(lowHz), lp = Biquad::LowPass(highHz);
    for (size_t i = 0; i < b.size(); ++i) {
        float t = float(i) / kRate;
        // Linear rise, flat hold, exponential fall. With attack 0.01, hold 0.15 and decay 0.3, the
        // level at 0.46 s is 1/e, about 0.37. A zero attack skips the first branch and its
        // division.
        float env = t < attack          ? t / attack
                    : t < attack + hold ? 1
                                        : std::exp(-(t - attack - hold) / decay);
        // The filters carry state from sample to sample, so each must be stepped once per sample
        // and in order.
        b[i] = env * lp.Step(hp.Step(noise.Next()));
    }
    return b;
}

// A mechanical tick shared by the indicator and handbrake sounds: a very short burst of noise with
// a high ring, and a lower ring 20 samples later.
void Click(std::vector<float>& b, long at, float amp, Noise& noise) {
    Burst(b, at, noise, Biquad::HighPass(2000), amp * 0.6f, 0.0008f, false);
    Ring(b, at, 2600, amp * 0.5f, 0.004f, false);
    Ring(b, at + 20, 900, amp * 0.4f, 0.008f, false);
}

// [SECTION] Music
float Midi(int note) {
    // Equal temperament around note 69 at 440 Hz: 12 notes up doubles it, so 81 gives 880 and 60
    // gives about 261.6.
    return 440.f * std::pow(2.f, float(note - 69) / 12.f);
}

void Pluck(std::vector<float>& l, std::vector<float>& r, float at, float hz, float amp, float decay,
           float pan) {
    long start = Samples(at);
    // Six decay times is where the envelope has fallen to e^-6, about 0.25 percent, so the cut is
    // not heard.
    int length = Samples(decay * 6);
    for (int i = 0; i < length; ++i) {
        float t = float(i) / kRate;
        // The 3 ms rise avoids a click at the start of the note.
        float env = std::exp(-t / decay) * std::min(1.f, t / 0.003f);
        float s = std::sin(kTwoPi * hz * t) + 0.35f * std::sin(kTwoPi * 2 * hz * t) +
                  0.15f * std::sin(kTwoPi * 3 * hz * t) * std::exp(-t / (decay * 0.3f));
        Add(l, start + i, s * env * amp * (1 - pan), true);
        Add(r, start + i, s * env * amp * (1 + pan), true);
    }
}

}  // namespace

std::shared_ptr<AudioClip> DieselEngineIdle() {
    // Load 0 here and 1 in the loaded loop, on the same firing grid, so the two can be cross-faded
    // at one shared pitch.
    return Cached("DieselEngineIdle", [] { return EngineLoop(0, 11); });
}

std::shared_ptr<AudioClip> DieselEngineLoaded() {
    return Cached("DieselEngineLoaded", [] { return EngineLoop(1, 12); });
}

std::shared_ptr<AudioClip> EngineStart() {
    return Cached("EngineStart", [] {
        std::vector<float> b = Silence(2.2f);
        Noise noise(21);
        // Starter: motor whine and the compression pulses of a cranking engine (~200 rpm).
        for (long i = 0; i < Samples(1.0f); ++i) {
            float t = float(i) / kRate;
            // Rises over the first 0.05 s and falls over the last 0.1 s: at 0.95 s it is 0.5. The
            // starter thus fades out just as the engine catches at 0.9 s.
            float env = std::min(1.f, t / 0.05f) * (t > 0.9f ? (1.0f - t) / 0.1f : 1.f);
            // Pulses at 10 Hz, the same rate as the weak firings below: 200 rpm with three firings
            // a turn is 10 per second.
            float crank = 0.6f + 0.4f * std::sin(kTwoPi * 10 * t);
            // Because the frequency is itself multiplied by t, the pitch heard climbs twice as
            // fast as the formula suggests, from 560 to 680 Hz over the second.
            float whine = 0.12f * std::sin(kTwoPi * (560 + 60 * t) * t) +
                          0.2f * std::sin(kTwoPi * 140 * t) * crank;
            b[size_t(i)] += env * whine;
        }
        FireAlong(
            b, 0.02f, 0.9f, noise, [](float) { return 10.f; }, [](float) { return 0.35f; }, 0.2f);
        // Catch: the speed flares past idle, then settles.
        FireAlong(
            b, 0.9f, 2.2f, noise,
            [](float t) {
                // Firings per second go from 15 to 75 in 0.35 s, then down to 50 by 0.95 s after
                // the catch. 50 is the engine loop's own rate (60 in 1.2 s), so the loop can take
                // over at pitch 1.
                float u = t - 0.9f;
                return u < 0.35f ? 15 + 60 * u / 0.35f
                                 : 75 - 25 * std::min(1.f, (u - 0.35f) / 0.6f);
            },
            [](float t) { return t < 1.3f ? 1.1f : 0.9f; }, 0.6f);
        Biquad::LowPass(3000).Run(b);
        Saturate(b, 1.3f);
        Biquad::HighPass(30).Run(b);
        FadeEnds(b, 0.01f, 0.3f);
        Normalize(b, 0.85f);
        return b;
    });
}

std::shared_ptr<AudioClip> EngineStop() {
    return Cached("EngineStop", [] {
        std::vector<float> b = Silence(1.5f);
        Noise noise(22);
        // Slows from 52 firings per second to about 20 at 0.6 s and 2 at 1.2 s. The span must not
        // pass 1.2 s, as the power of a negative base is not a number.
        FireAlong(
            b, 0, 1.2f, noise, [](float t) { return 50.f * std::pow(1 - t / 1.2f, 1.5f) + 2; },
            [](float t) { return 1 - 0.6f * t / 1.2f; }, 0.1f);
        Ring(b, Samples(1.18f), 38, 0.9f, 0.09f, false);  // the engine rocks on its mounts
        Burst(b, Samples(1.18f), noise, Biquad::LowPass(600), 0.3f, 0.05f, false);
        Biquad::LowPass(2200).Run(b);
        FadeEnds(b, 0.005f, 0.15f);
        Normalize(b, 0.8f);
        return b;
    });
}

// Uses the engine loop's length and firing grid, without the jitter, so the same pitch ratio
// matches it to the engine's rpm.
std::shared_ptr<AudioClip> EngineBrake() {
    return Cached("EngineBrake", [] {
        std::vector<float> b = Silence(kLoopSeconds);
        Noise noise(23);
        int firings = int(kEngineLoopRpm / 60.f * kCylinders / 2.f * kLoopSeconds + 0.5f);
        long spacing = long(b.size()) / firings;
        for (int i = 0; i < firings; ++i) {
            long at = i * spacing;
            float amp = kCylinderGain[i % kCylinders];
            // The released compression: a hard, buzzy bark out of the exhaust.
            Burst(b, at, noise, Biquad::BandPass(700, 1.2f), amp * 1.4f, 0.004f, true);
            Ring(b, at, 140, amp * 0.7f, 0.008f, true);
            Ring(b, at, 420, amp * 0.35f, 0.005f, true);
        }
        Biquad::LowPass(3500).RunLooped(b);
        Saturate(b, 3.0f);
        Biquad::HighPass(40).RunLooped(b);
        Normalize(b, 0.8f);
        return b;
    });
}

std::shared_ptr<AudioClip> Horn() {
    return Cached("Horn", [] {
        // Both notes are whole numbers of hertz and the vibrato is 5 Hz, so all of them complete
        // whole cycles in the one second and the horn can be held as a loop.
        std::vector<float> b = HarmonicTone(1.0f, {311, 392}, 14, 5, 0.004f);
        Biquad::LowPass(3200).RunLooped(b);
        Biquad::BandPass(900, 0.9f).RunLooped(b);  // the trumpet's bell
        Saturate(b, 2.0f);
        Biquad::HighPass(60).RunLooped(b);
        Normalize(b, 0.8f);
        return b;
    });
}

std::shared_ptr<AudioClip> IndicatorClick() {
    return Cached("IndicatorClick", [] {
        std::vector<float> b = Silence(0.09f);
        Noise noise(31);
        Click(b, 0, 1, noise);
        FadeEnds(b, 0, 0.02f);
        Normalize(b, 0.7f);
        return b;
    });
}

std::shared_ptr<AudioClip> ReverseBeeper() {
    return Cached("ReverseBeeper", [] {
        // Half a second of tone and half of silence: the clip is one full beep period, so looping
        // it gives one beep a second.
        std::vector<float> b = Silence(1.0f);
        int beep = Samples(0.5f), fade = Samples(0.005f);
        for (int i = 0; i < beep; ++i) {
            float t = float(i) / kRate;
            // The smallest of the three wins: a rise over the first fade samples, full level, and
            // a fall over the last ones. This removes the clicks of a hard start and stop.
            float env = std::min({1.f, float(i) / float(fade), float(beep - i) / float(fade)});
            b[size_t(i)] = env * (std::sin(kTwoPi * 1100 * t) + 0.3f * std::sin(kTwoPi * 3300 * t));
        }
        Normalize(b, 0.7f);
        return b;
    });
}

std::shared_ptr<AudioClip> TurboWhistle() {
    return Cached("TurboWhistle", [] {
        std::vector<float> b = Silence(1.0f);
        Noise noise(41);
        std::vector<float> air(b.size());
        for (float& s : air) s = noise.Next();
        // Noise has no period of its own, so it is filtered in looped form before mixing. The two
        // sines need no such care, with whole cycles in one second.
        Biquad::BandPass(2400, 8).RunLooped(air);
        for (size_t i = 0; i < b.size(); ++i) {
            float t = float(i) / kRate;
            b[i] = std::sin(kTwoPi * 2400 * t) + 0.3f * std::sin(kTwoPi * 4800 * t) + 2.5f * air[i];
        }
        Normalize(b, 0.5f);
        return b;
    });
}

std::shared_ptr<AudioClip> AirBrakeHiss() {
    return Cached("AirBrakeHiss", [] {
        std::vector<float> b = Hiss(1.1f, 0.01f, 0.15f, 0.3f, 1500, 9000, 51);
        Noise noise(52);
        Ring(b, 0, 150, 0.5f, 0.02f, false);  // the valve's pop
        FadeEnds(b, 0.002f, 0.1f);
        Normalize(b, 0.8f);
        return b;
    });
}

std::shared_ptr<AudioClip> HandbrakeOn() {
    return Cached("HandbrakeOn", [] {
        std::vector<float> b = Silence(0.7f);
        Noise noise(61);
        Click(b, 0, 1.2f, noise);
        std::vector<float> blast = Hiss(0.6f, 0.005f, 0.04f, 0.12f, 2000, 10000, 62);
        // The blast follows the click by 0.06 s and ends at 0.66 s, inside the 0.7 s clip. A
        // longer blast or delay needs a longer clip.
        for (size_t i = 0; i < blast.size(); ++i) Add(b, long(i) + Samples(0.06f), blast[i], false);
        FadeEnds(b, 0, 0.08f);
        Normalize(b, 0.8f);
        return b;
    });
}

std::shared_ptr<AudioClip> HandbrakeOff() {
    return Cached("HandbrakeOff", [] {
        std::vector<float> b = Silence(0.9f);
        Noise noise(63);
        Click(b, 0, 1.0f, noise);
        std::vector<float> rush = Hiss(0.8f, 0.08f, 0.1f, 0.25f, 800, 3000, 64);
        for (size_t i = 0; i < rush.size(); ++i) Add(b, long(i) + Samples(0.08f), rush[i], false);
        FadeEnds(b, 0, 0.1f);
        Normalize(b, 0.75f);
        return b;
    });
}

std::shared_ptr<AudioClip> GearGrind() {
    return Cached("GearGrind", [] {
        std::vector<float> b = Silence(0.7f);
        Noise noise(71);
        Biquad r1 = Biquad::BandPass(1800, 6), r2 = Biquad::BandPass(3100, 8);
        for (size_t i = 0; i < b.size(); ++i) {
            float t = float(i) / kRate;
            // The modulation speeds up from 70 to about 112 Hz across the clip, since the rising
            // term is multiplied by t twice.
            float teeth = 0.5f + 0.5f * std::sin(kTwoPi * (70 + 30 * t) * t);
            float env = std::min(1.f, t / 0.02f) * std::exp(-t / 0.35f);
            // Squaring narrows the pulses: a half-way value of 0.5 drops to 0.25 while the peak
            // stays at 1. Both resonators and the direct noise then share this one input.
            float n = noise.Next() * teeth * teeth;
            b[i] = env * (r1.Step(n) * 3 + r2.Step(n) * 2 + 0.3f * n);
        }
        Saturate(b, 1.5f);
        FadeEnds(b, 0, 0.05f);
        Normalize(b, 0.8f);
        return b;
    });
}

std::shared_ptr<AudioClip> BarrierMotor() {
    return Cached("BarrierMotor", [] {
        std::vector<float> b = Silence(2.5f);
        Noise noise(81);
        Biquad gear = Biquad::BandPass(1200, 3);
        double phase = 0;
        for (size_t i = 0; i < b.size(); ++i) {
            float t = float(i) / kRate;
            // Runs up over 0.4 s, holds, then runs down from 2.0 to 2.3 s, being 0.5 at 2.15 s.
            // The inner max keeps it from going negative in the clip's tail.
            float speed = std::min({1.f, t / 0.4f, std::max(0.f, (2.3f - t) / 0.3f)});
            // The whine's frequency follows speed between 300 and 900 Hz. Summing it per sample
            // keeps the wave continuous, where frequency times t would jump in phase as speed
            // changes.
            phase += double(300 + 600 * speed) / kRate;
            float whine = 0.25f * float(std::sin(kTwoPi * phase));
            float hum = std::sin(kTwoPi * 100 * t) + 0.4f * std::sin(kTwoPi * 200 * t);
            b[i] = speed * (0.5f * hum + whine + 0.4f * gear.Step(noise.Next()));
        }
        // Placed just after the motor's level reaches zero at 2.3 s, so the thud stands alone.
        Ring(b, Samples(2.32f), 60, 0.8f, 0.04f, false);  // the arm reaches its stop
        Burst(b, Samples(2.32f), noise, Biquad::LowPass(2500), 0.4f, 0.01f, false);
        FadeEnds(b, 0.01f, 0.08f);
        Normalize(b, 0.7f);
        return b;
    });
}

std::shared_ptr<AudioClip> FuelPump() {
    return Cached("FuelPump", [] {
        std::vector<float> b = Silence(1.0f);
        Noise noise(91);
        std::vector<float> flow(b.size());
        for (float& s : flow) s = noise.Next();
        Biquad::LowPass(700).RunLooped(flow);
        std::vector<float> wobble(b.size());
        for (float& s : wobble) s = noise.Next();
        Biquad::LowPass(6).RunLooped(wobble);
        // The very low cut leaves only a weak signal, so it is brought up to full scale. With
        // wobble between -1 and 1, the flow below is then scaled by 0.2 to 1.
        Normalize(wobble, 1);
        for (size_t i = 0; i < b.size(); ++i) {
            float t = float(i) / kRate;
            // The motor's partials are whole numbers of hertz, so they close on themselves in the
            // one-second loop.
            float motor = std::sin(kTwoPi * 120 * t) + 0.5f * std::sin(kTwoPi * 240 * t) +
                          0.25f * std::sin(kTwoPi * 360 * t) + 0.06f * std::sin(kTwoPi * 1440 * t);
            b[i] = 0.5f * motor + 2.0f * flow[i] * (0.6f + 0.4f * wobble[i]);
        }
        Normalize(b, 0.6f);
        return b;
    });
}

std::shared_ptr<AudioClip> Siren() {
    return Cached("Siren", [] {
        constexpr float period = 2.0f, centre = 950, swing = 450;
        std::vector<float> b = Silence(period);
        for (size_t i = 0; i < b.size(); ++i) {
            float t = float(i) / kRate;
            // Integrated frequency centre + swing × sin(2πt/T − π/2): whole cycles per loop.
            float cycles =
                centre * t - swing * period / kTwoPi * std::cos(kTwoPi * t / period - kTwoPi / 4);
            // The pitch starts at 500 Hz, peaks at 1400 Hz after one second and is back at 500 Hz
            // at two. The centre term adds 950 × 2 = 1900 whole cycles, so the phase meets at the
            // seam.
            float p = kTwoPi * cycles;
            b[i] = std::sin(p) + 0.2f * std::sin(2 * p) + 0.1f * std::sin(3 * p);
        }
        Saturate(b, 1.4f);
        Normalize(b, 0.75f);
        return b;
    });
}

std::shared_ptr<AudioClip> Footstep(int variant) {
    static const char* names[kFootstepVariants] = {"Footstep0", "Footstep1", "Footstep2",
                                                   "Footstep3"};
    // Wraps any integer into range, negatives included, as % keeps the sign in C++. With four
    // variants, -1 gives 3 and 5 gives 1.
    int v = ((variant % kFootstepVariants) + kFootstepVariants) % kFootstepVariants;
    return Cached(names[v], [v] {
        std::vector<float> b = Silence(0.25f);
        // Each variant has its own seed, so its gravel differs as well as its heel pitch.
        Noise noise(100 + uint64_t(v));
        Ring(b, 0, 75 + 10 * float(v), 0.8f, 0.025f, false);  // the heel
        for (int k = 0; k < 6; ++k) {                         // gravel under the sole
            // Grains are 12 ms apart with up to 6 ms of random delay, so they are uneven but stay
            // in order. The last starts by 70 ms, well inside the clip.
            long at = Samples(0.004f + 0.012f * float(k) + noise.Uniform(0, 0.006f));
            Burst(b, at, noise,
                  Biquad::BandPass(1500 + 700 * float(v) + noise.Uniform(0, 800), 1.5f),
                  0.6f * noise.Uniform(0.5f, 1), 0.006f, false);
        }
        FadeEnds(b, 0.001f, 0.05f);
        Normalize(b, 0.7f);
        return b;
    });
}

std::shared_ptr<AudioClip> Cash() {
    return Cached("Cash", [] {
        std::vector<float> b = Silence(0.9f);
        Noise noise(111);
        Burst(b, 0, noise, Biquad::BandPass(600, 1), 0.8f, 0.03f, false);  // the drawer
        Ring(b, Samples(0.09f), 90, 0.6f, 0.02f, false);
        long bell = Samples(0.12f);
        for (float base : {1568.f, 2349.f})
            for (auto [ratio, amp] : {std::pair{1.f, 0.5f}, {2.76f, 0.2f}, {5.40f, 0.08f}})
                Ring(b, bell, base * ratio, amp, 0.3f / ratio, false, 0.75f);
        for (int k = 0; k < 7; ++k)  // coins
            Ring(b, Samples(0.15f + 0.035f * float(k)), noise.Uniform(4200, 6500), 0.08f, 0.02f,
                 false);
        FadeEnds(b, 0.001f, 0.1f);
        Normalize(b, 0.8f);
        return b;
    });
}

std::shared_ptr<AudioClip> MusicLoop() {
    // Kept in its own static because Cached makes mono clips and this one is stereo.
    static std::shared_ptr<AudioClip> clip;
    if (clip) return clip;
    constexpr float beat = 0.5f;  // 120 bpm
    // Four bars of four half-second beats make 8 s. The notes and drums below are added with
    // wrapping, so tails past the end ring into the start.
    constexpr float bars = 4, seconds = bars * 4 * beat;
    std::vector<float> l = Silence(seconds), r = Silence(seconds);
    Noise noise(121);
    // C, G, Am, F: roots and triads (MIDI notes).
    const int roots[4] = {36, 43, 45, 41};
    const int chords[4][3] = {{60, 64, 67}, {59, 62, 67}, {57, 60, 64}, {57, 60, 65}};
    for (int bar = 0; bar < 4; ++bar) {
        float t0 = float(bar) * 4 * beat;
        // Bass in the baião figure: dotted eighth, sixteenth, then a quarter, twice a bar.
        for (float half : {0.f, 2 * beat}) {
            // Root at the start of each half-bar, fifth (+7) at 0.375 s and octave (+12) at 0.5 s.
            // In the first bar that is notes 36, 43 and 48.
            Pluck(l, r, t0 + half, Midi(roots[bar]), 0.55f, 0.35f, 0);
            Pluck(l, r, t0 + half + 0.75f * beat, Midi(roots[bar] + 7), 0.35f, 0.2f, 0);
            Pluck(l, r, t0 + half + beat, Midi(roots[bar] + 12), 0.4f, 0.3f, 0);
        }
        // Accordion-like chord stabs on the off-beats, spread across the field.
        for (int k = 0; k < 4; ++k)
            for (int n = 0; n < 3; ++n)
                Pluck(l, r, t0 + (float(k) + 0.5f) * beat, Midi(chords[bar][n]), 0.12f, 0.22f,
                      -0.4f + 0.4f * float(n));
        // Melody: a pentatonic phrase answering itself every two bars.
        const int phrase[2][4] = {{76, 74, 72, 69}, {72, 74, 76, 79}};
        // The two phrases alternate by bar, and the last bar is lowered by two semitones: 72, 74,
        // 76, 79 becomes 70, 72, 74, 77.
        for (int k = 0; k < 4; ++k)
            Pluck(l, r, t0 + float(k) * beat, Midi(phrase[bar % 2][k] - (bar == 3 ? 2 : 0)), 0.22f,
                  0.4f, 0.25f);
        // Percussion: zabumba on 1 and the "and" of 2, snare on 2 and 4, triangle on eighths.
        for (float at : {0.f, 1.5f * beat, 2 * beat, 3.5f * beat}) {
            long s = Samples(t0 + at);
            for (auto* ch : {&l, &r}) Ring(*ch, s, 55, 0.7f, 0.06f, true, 0.3f);
        }
        for (float at : {1 * beat, 3 * beat}) {
            long s = Samples(t0 + at);
            Burst(l, s, noise, Biquad::BandPass(1800, 0.8f), 0.35f, 0.04f, true);
            Burst(r, s, noise, Biquad::BandPass(1800, 0.8f), 0.35f, 0.04f, true);
        }
        for (int k = 0; k < 8; ++k) {
            // Eighth notes, 0.25 s apart. Odd k falls on the off-beat and is twice as loud.
            long s = Samples(t0 + float(k) * beat / 2);
            float amp = k % 2 ? 0.12f : 0.06f;  // open on the off-beat, as the triangle player does
            Ring(l, s, 4100, amp * 0.6f, 0.05f, true, 0.25f);
            Ring(r, s, 4100, amp, 0.05f, true, 0.25f);
            Ring(r, s, 6700, amp * 0.5f, 0.03f, true, 0.2f);
        }
    }
    float peak = 0;
    // One peak for both channels, so they are scaled equally and the panning is kept.
    for (size_t i = 0; i < l.size(); ++i) peak = std::max({peak, std::abs(l[i]), std::abs(r[i])});
    std::vector<float> stereo(l.size() * 2);
    for (size_t i = 0; i < l.size(); ++i) {
        // Interleaves left and right and puts the louder channel's peak at 0.8, leaving headroom.
        stereo[2 * i] = l[i] * 0.8f / peak;
        stereo[2 * i + 1] = r[i] * 0.8f / peak;
    }
    clip = AudioClip::FromSamples("MusicLoop", 2, kRate, stereo);
    return clip;
}

}  // namespace boleia::SoundBank

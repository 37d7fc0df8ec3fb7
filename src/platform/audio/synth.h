// Synthesis helpers for the sound bank: a seeded noise source, simple filters and buffers that
// wrap around, so loops join without a click. Private to src/platform/audio.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace boleia::synth {

inline constexpr int kRate = 44100;
inline constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

// xorshift64*: the same sounds on every run and machine.
class Noise {
public:
    explicit Noise(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    float Next() {  // -1..1
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        uint64_t v = state_ * 0x2545F4914F6CDD1Dull;
        return float(double(v >> 11) / double(1ull << 52)) - 1.f;
    }
    float Uniform(float lo, float hi) { return lo + (Next() * 0.5f + 0.5f) * (hi - lo); }

private:
    uint64_t state_;
};

// RBJ biquad; `Run` filters a buffer in place, `RunLooped` twice so a loop's end state
// carries into its start (the second pass is kept).
class Biquad {
public:
    static Biquad LowPass(float hz, float q = 0.7071f) { return Make(0, hz, q); }
    static Biquad HighPass(float hz, float q = 0.7071f) { return Make(1, hz, q); }
    static Biquad BandPass(float hz, float q) { return Make(2, hz, q); }

    float Step(float x) {
        float y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_, x1_ = x, y2_ = y1_, y1_ = y;
        return y;
    }
    void Run(std::vector<float>& buffer) {
        for (float& s : buffer) s = Step(s);
    }
    void RunLooped(std::vector<float>& buffer) {
        std::vector<float> copy = buffer;
        for (float s : copy) Step(s);
        for (float& s : buffer) s = Step(s);
    }

private:
    static Biquad Make(int kind, float hz, float q) {
        Biquad f;
        float w = kTwoPi * std::min(hz, kRate * 0.45f) / float(kRate);
        float c = std::cos(w), alpha = std::sin(w) / (2 * q);
        float a0 = 1 + alpha;
        if (kind == 0) {
            f.b0_ = (1 - c) / 2, f.b1_ = 1 - c, f.b2_ = (1 - c) / 2;
        } else if (kind == 1) {
            f.b0_ = (1 + c) / 2, f.b1_ = -(1 + c), f.b2_ = (1 + c) / 2;
        } else {
            f.b0_ = alpha, f.b1_ = 0, f.b2_ = -alpha;
        }
        f.a1_ = -2 * c, f.a2_ = 1 - alpha;
        f.b0_ /= a0, f.b1_ /= a0, f.b2_ /= a0, f.a1_ /= a0, f.a2_ /= a0;
        return f;
    }
    float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    float x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

inline int Samples(float seconds) {
    return int(std::lround(seconds * kRate));
}

// Adds `value` at `index`, wrapping around the buffer (loops) or dropping it (one-shots).
inline void Add(std::vector<float>& buffer, long index, float value, bool wrap) {
    long n = long(buffer.size());
    if (wrap) {
        index %= n;
        if (index < 0) index += n;
    } else if (index < 0 || index >= n) {
        return;
    }
    buffer[size_t(index)] += value;
}

// A decaying sine starting at `at` (samples): the ring of a struck or fired part.
inline void Ring(std::vector<float>& buffer, long at, float hz, float amplitude, float decaySeconds,
                 bool wrap, float lengthSeconds = 0) {
    int length = Samples(lengthSeconds > 0 ? lengthSeconds : decaySeconds * 7);
    float k = std::exp(-1.f / (decaySeconds * kRate));
    float env = amplitude;
    for (int i = 0; i < length; ++i, env *= k)
        Add(buffer, at + i, env * std::sin(kTwoPi * hz * float(i) / kRate), wrap);
}

// A decaying noise burst through a band (a puff of gas, a scrape).
inline void Burst(std::vector<float>& buffer, long at, Noise& noise, Biquad band, float amplitude,
                  float decaySeconds, bool wrap, float attackSeconds = 0.0005f) {
    int length = Samples(decaySeconds * 7 + attackSeconds);
    int attack = std::max(1, Samples(attackSeconds));
    float k = std::exp(-1.f / (decaySeconds * kRate));
    float env = amplitude;
    for (int i = 0; i < length; ++i) {
        float a = i < attack ? amplitude * float(i) / float(attack) : (env *= k);
        Add(buffer, at + i, a * band.Step(noise.Next()), wrap);
    }
}

inline void Normalize(std::vector<float>& buffer, float peak) {
    float m = 0;
    for (float s : buffer) m = std::max(m, std::abs(s));
    if (m > 0)
        for (float& s : buffer) s *= peak / m;
}

// Short fades at both ends of a one-shot, so it never starts or stops with a click.
inline void FadeEnds(std::vector<float>& buffer, float inSeconds, float outSeconds) {
    int in = std::min<int>(Samples(inSeconds), int(buffer.size()));
    int out = std::min<int>(Samples(outSeconds), int(buffer.size()));
    for (int i = 0; i < in; ++i) buffer[size_t(i)] *= float(i) / float(in);
    for (int i = 0; i < out; ++i) buffer[buffer.size() - 1 - size_t(i)] *= float(i) / float(out);
}

// Soft clipping for grit: the peak is first brought to 1, so `drive` alone sets how hard
// (1 barely rounds the peaks, 3 squares them off).
inline void Saturate(std::vector<float>& buffer, float drive) {
    Normalize(buffer, 1);
    for (float& s : buffer) s = std::tanh(s * drive);
}

}  // namespace boleia::synth

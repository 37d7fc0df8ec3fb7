// Random: a seedable source (std::mt19937_64) so headless runs repeat exactly.
#pragma once

#include <cstdint>
#include <random>

namespace boleia {

class Random {
public:
    explicit Random(uint64_t seed = 5489u) : engine_(seed) {}
    void Seed(uint64_t seed) { engine_.seed(seed); }

    float value() { return std::uniform_real_distribution<float>(0.f, 1.f)(engine_); }  // [0, 1)
    // A float in [min, max] (max only through rounding); max <= min gives min.
    float Range(float min, float max) {
        if (max <= min) return min;
        return min + (max - min) * std::generate_canonical<float, 24>(engine_);
    }
    // An integer in [min, maxExclusive); maxExclusive <= min gives min.
    int Range(int min, int maxExclusive) {
        if (maxExclusive <= min) return min;
        return std::uniform_int_distribution<int>(min, maxExclusive - 1)(engine_);
    }
    uint64_t Next() { return engine_(); }

private:
    std::mt19937_64 engine_;
};

}  // namespace boleia

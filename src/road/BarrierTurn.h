// BarrierTurn: the arithmetic of the barrier arms of toll plazas and traffic gates.
#pragma once

#include <algorithm>
#include <cmath>

namespace boleia {

// The shortest signed turn from `from` to `to`, degrees: the difference taken modulo 360 into
// 0 .. 360, then minus 360 when above 180 (so 350 -> 10 is +20, 10 -> 350 is -20).
inline float ShortestTurnDegrees(float from, float to) {
    float d = std::fmod(to - from, 360.f);
    if (d < 0) d += 360.f;
    if (d > 180.f) d -= 360.f;
    return d;
}

// Where an arm that turns from `start` to `end` stands after `elapsed` of `duration` seconds.
inline float TurnAt(float start, float end, float elapsed, float duration) {
    float t = duration > 0 ? std::clamp(elapsed / duration, 0.f, 1.f) : 1.f;
    return start + ShortestTurnDegrees(start, end) * t;
}

}  // namespace boleia

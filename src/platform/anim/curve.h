// AnimationCurve: keyframes with tangents, evaluated as cubic Hermite segments between
// neighbouring keys (a key's outTangent and the next key's inTangent, in value per second).
// Outside the keys the curve holds the end values.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/core/fields.h"

namespace boleia {

struct Keyframe {
    float time = 0, value = 0;
    float inTangent = 0, outTangent = 0;
    BOLEIA_RECORD(time, value, inTangent, outTangent)
};

class AnimationCurve {
public:
    std::vector<Keyframe> keys;

    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> k) : keys(std::move(k)) {}
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1) {
        return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
    }
    static AnimationCurve Linear(float t0, float v0, float t1, float v1) {
        float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0;
        return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
    }

    float Evaluate(float t) const {
        if (keys.empty()) return 0;
        if (t <= keys.front().time) return keys.front().value;
        if (t >= keys.back().time) return keys.back().value;
        for (size_t i = 0; i + 1 < keys.size(); ++i) {
            const Keyframe& a = keys[i];
            const Keyframe& b = keys[i + 1];
            if (t > b.time) continue;
            float dt = b.time - a.time;
            if (dt <= 0) return b.value;
            float s = (t - a.time) / dt;
            float s2 = s * s, s3 = s2 * s;
            return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * a.outTangent * dt +
                   (-2 * s3 + 3 * s2) * b.value + (s3 - s2) * b.inTangent * dt;
        }
        return keys.back().value;
    }
    BOLEIA_RECORD(keys)
};

}  // namespace boleia

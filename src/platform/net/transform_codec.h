// Transform updates on the wire. Position, Euler angles and scale are kept as whole quanta
// (1 mm, 0.01 degree, 0.001) in a baseline that sender and receivers share: the reliable
// channel delivers every update in order, and a late joiner gets the baseline with the
// spawn. An update names the axes it carries in a flag word; each carried axis is the
// change of its step since the last update (a second difference), so an object moving at
// a steady speed costs one byte an axis. Integers only, so every build agrees bit for bit.
// Private to src/platform/net.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/net/wire.h"

namespace boleia::net::codec {

inline constexpr uint32_t kAxes = 9;  // position xyz, euler xyz, scale xyz
inline constexpr uint32_t kAllAxes = (1u << kAxes) - 1;
inline constexpr uint32_t kTeleport = 1u << 9;   // receivers jump instead of interpolating
inline constexpr uint32_t kAbsolute = 1u << 10;  // axes carry whole values; steps restart
// With kAbsolute: each axis's value is followed by its step, so the reader takes the whole
// baseline and the next deltas build on it (a copy that missed updates catches up at once).
inline constexpr uint32_t kWithSteps = 1u << 11;
inline constexpr int64_t kTurn = 36000;  // a full turn in angle quanta
// Beyond this (a million kilometres) an update is refused rather than overflowing.
inline constexpr int64_t kLimit = int64_t(1) << 40;

inline bool IsAngle(uint32_t axis) {
    return axis >= 3 && axis < 6;
}
inline double QuantumOf(uint32_t axis) {
    return IsAngle(axis) ? 0.01 : 0.001;
}
inline int64_t WrapTurn(int64_t q) {
    q %= kTurn;
    return q < 0 ? q + kTurn : q;
}
// An angle difference in quanta, in [-kTurn/2, kTurn/2).
inline int64_t WrapHalfTurn(int64_t d) {
    d = WrapTurn(d);
    return d >= kTurn / 2 ? d - kTurn : d;
}

inline int64_t Quantise(uint32_t axis, float v) {
    double q = std::nearbyint(double(v) / QuantumOf(axis));
    if (!(std::abs(q) < double(kLimit))) q = 0;  // non-finite or absurd: the origin
    return IsAngle(axis) ? WrapTurn(int64_t(q)) : int64_t(q);
}
inline float Dequantise(uint32_t axis, int64_t q) {
    return float(double(q) * QuantumOf(axis));
}

struct Baseline {
    int64_t q[kAxes] = {0, 0, 0, 0, 0, 0, 1000, 1000, 1000};
    int64_t step[kAxes] = {};
};

// Writes a full state (every axis absolute) and makes it the baseline.
inline void WriteAbsolute(ByteWriter& w, Baseline& base, const int64_t (&q)[kAxes], bool teleport) {
    w.VarU64(kAllAxes | kAbsolute | (teleport ? kTeleport : 0));
    for (uint32_t i = 0; i < kAxes; ++i) {
        base.q[i] = q[i];
        base.step[i] = 0;
        w.VarI64(q[i]);
    }
}

// Writes the whole baseline as one update (values and steps), leaving it as it is.
inline void WriteResync(ByteWriter& w, const Baseline& base) {
    w.VarU64(kAllAxes | kAbsolute | kWithSteps);
    for (uint32_t i = 0; i < kAxes; ++i) {
        w.VarI64(base.q[i]);
        w.VarI64(base.step[i]);
    }
}

// Writes the axes in `axes` moved to `q` and advances the baseline the way readers will.
inline void WriteDelta(ByteWriter& w, Baseline& base, const int64_t (&q)[kAxes], uint32_t axes) {
    w.VarU64(axes & kAllAxes);
    for (uint32_t i = 0; i < kAxes; ++i) {
        if (!(axes & (1u << i))) {
            base.step[i] = 0;
            continue;
        }
        const int64_t d = IsAngle(i) ? WrapHalfTurn(q[i] - base.q[i]) : q[i] - base.q[i];
        w.VarI64(d - base.step[i]);
        base.step[i] = d;
        base.q[i] = q[i];
    }
}

// Reads one update into `base`; false (base unchanged) when it is malformed.
inline bool ReadUpdate(ByteReader& r, Baseline& base, uint32_t* flagsOut) {
    const uint64_t flags = r.VarU64();
    if (!r.ok() || flags > (kAllAxes | kTeleport | kAbsolute | kWithSteps)) return false;
    Baseline next = base;
    const bool absolute = flags & kAbsolute, withSteps = flags & kWithSteps;
    if (absolute && (flags & kAllAxes) != kAllAxes) return false;
    if (withSteps && !absolute) return false;
    for (uint32_t i = 0; i < kAxes; ++i) {
        if (!(flags & (1u << i))) {
            next.step[i] = 0;
            continue;
        }
        const int64_t v = r.VarI64();
        if (!r.ok() || v > kLimit || v < -kLimit) return false;
        if (absolute) {
            next.q[i] = IsAngle(i) ? WrapTurn(v) : v;
            next.step[i] = 0;
            if (withSteps) {
                const int64_t step = r.VarI64();
                if (!r.ok() || step > kLimit || step < -kLimit) return false;
                next.step[i] = step;
            }
        } else {
            const int64_t step = next.step[i] + v;
            if (step > kLimit || step < -kLimit) return false;
            const int64_t q = next.q[i] + step;
            if (!IsAngle(i) && (q > kLimit || q < -kLimit)) return false;
            next.q[i] = IsAngle(i) ? WrapTurn(q) : q;
            next.step[i] = step;
        }
    }
    if (!r.ok()) return false;
    base = next;
    if (flagsOut) *flagsOut = uint32_t(flags);
    return true;
}

// The baseline as a spawn carries it: values then steps.
inline void WriteBaseline(ByteWriter& w, const Baseline& base) {
    for (uint32_t i = 0; i < kAxes; ++i) w.VarI64(base.q[i]);
    for (uint32_t i = 0; i < kAxes; ++i) w.VarI64(base.step[i]);
}

inline bool ReadBaseline(ByteReader& r, Baseline* out) {
    Baseline b;
    for (uint32_t i = 0; i < kAxes; ++i) {
        b.q[i] = r.VarI64();
        if (b.q[i] > kLimit || b.q[i] < -kLimit) r.Fail();
        if (IsAngle(i)) b.q[i] = WrapTurn(b.q[i]);
    }
    for (uint32_t i = 0; i < kAxes; ++i) {
        b.step[i] = r.VarI64();
        if (b.step[i] > kLimit || b.step[i] < -kLimit) r.Fail();
    }
    if (!r.ok()) return false;
    *out = b;
    return true;
}

}  // namespace boleia::net::codec

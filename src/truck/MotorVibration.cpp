// MotorVibration: the fan that spins with the engine and the parts that shake with its speed.
#include "truck/MotorVibration.h"

#include <algorithm>
#include <cmath>

namespace boleia {

namespace {
// Eases a fan speed and a shake strength towards targets set by the engine, then turns the fan and
// offsets the listed parts. Start stores each part's rest position and FixedUpdate writes rest
// plus offset, so the shaking never adds up to a drift. The offset comes from PerlinNoise, which
// blends the Gradient of four cell corners with weights from Fade.
float Fade(float t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}
// A fixed gradient for each lattice corner, from a hash of its coordinates.
float Gradient(int ix, int iy, float dx, float dy) {
    // Unsigned arithmetic, because the products overflow and must wrap; the low three bits of the
    // result pick one of eight directions.
    uint32_t h = uint32_t(ix) * 0x8da6b343u ^ uint32_t(iy) * 0xd8163841u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    switch (h & 7u) {
        case 0:
            return dx + dy;
        case 1:
            return -dx + dy;
        case 2:
            return dx - dy;
        case 3:
            return -dx - dy;
        case 4:
            return dx;
        case 5:
            return -dx;
        case 6:
            return dy;
        default:
            return -dy;
    }
}
}  // namespace

float MotorVibration::PerlinNoise(float x, float y) {
    // Rounds down rather than towards zero, so negative input stays continuous: -0.25 falls in
    // cell -1 with offset 0.75.
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    const float dx = x - fx, dy = y - fy;
    const float u = Fade(dx), v = Fade(dy);
    const float a = Gradient(ix, iy, dx, dy), b = Gradient(ix + 1, iy, dx - 1, dy);
    const float c = Gradient(ix, iy + 1, dx, dy - 1), d = Gradient(ix + 1, iy + 1, dx - 1, dy - 1);
    const float n = std::lerp(std::lerp(a, b, u), std::lerp(c, d, u), v);  // about -1..1
    return std::clamp(0.5f + n * 0.5f, 0.f, 1.f);
}

void MotorVibration::Start() {
    for (const Ref<Transform>& part : objetosQueVibram) {
        Transform* t = part.get();
        if (!t) continue;
        bool stored = std::any_of(posicoesOriginais.begin(), posicoesOriginais.end(),
                                  [t](const PosicaoOriginal& p) { return p.parte.get() == t; });
        if (!stored) posicoesOriginais.push_back({t, t->localPosition});
    }
}

void MotorVibration::FixedUpdate() {
    const float step = time().deltaTime;
    VehicleController* c = carController.get();
    isOn = c && c->engineRunning;
    const float fanTarget = isOn ? maxFanSpeed : 0;
    // Closes a share of the gap each step: 0.02 s at rate 2 is 4 percent, so from rest towards 720
    // the first step reaches 28.8. The clamp keeps a long step from overshooting.
    currentFanSpeed += (fanTarget - currentFanSpeed) * std::clamp(step * fanAcceleration, 0.f, 1.f);
    if (Transform* fan = ventoinhaTransform.get(); fan && currentFanSpeed > 0.01f)
        fan->Rotate(fanRotationAxis * currentFanSpeed * step);

    const float rpm = c ? c->engineRPM : 0;
    const float shakeTarget =
        isOn ? std::clamp(rpm / 18000.f, 0.f, 1.f) * maxVibrationIntensity : 0;
    currentVibration +=
        (shakeTarget - currentVibration) * std::clamp(step * vibrationLerpSpeed, 0.f, 1.f);
    const float now = float(time().time) * vibrationFrequency;
    const float nx = PerlinNoise(now, 0), ny = PerlinNoise(0, now);
    // Taking off 0.5 centres the noise, so each axis strays by at most half of currentVibration
    // either way: 0.0025 m at 0.005.
    const Vector3 offset((nx - 0.5f) * currentVibration, (ny - 0.5f) * currentVibration, 0);
    for (const PosicaoOriginal& p : posicoesOriginais)
        if (Transform* t = p.parte.get()) t->localPosition = p.posicao + offset;
}

}  // namespace boleia

// VehicleCondition: wear applied to the vehicle controller through its member names.
#include "truck/VehicleCondition.h"

#include <algorithm>
#include <cmath>

#include "platform/vehicle/member_access.h"

namespace boleia {

// [SECTION] Noise

namespace {
// Ken Perlin's permutation, repeated so that lookups never wrap.
const int* Permutation() {
    // Filled on the first call and kept. The largest index PerlinNoise forms is 255 + 255 + 1 =
    // 511, the last entry.
    static int p[512];
    static bool made = false;
    if (!made) {
        static const int base[256] = {
            151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225,
            140, 36,  103, 30,  69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148,
            247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203, 117, 35,  11,  32,
            57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175,
            74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122,
            60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,
            65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169,
            200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,
            52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212,
            207, 206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213,
            119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
            129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104,
            218, 246, 97,  228, 251, 34,  242, 193, 238, 210, 144, 12,  191, 179, 162, 241,
            81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,  181, 199, 106, 157,
            184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,
            222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};
        for (int i = 0; i < 512; ++i) p[i] = base[i & 255];
        made = true;
    }
    return p;
}

float Fade(float t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}

// The two low bits of the hash choose one of four diagonal gradients, and the result is its dot
// product with the offset (x, y).
float Grad(int hash, float x, float y) {
    switch (hash & 3) {
        case 0:
            return x + y;
        case 1:
            return -x + y;
        case 2:
            return x - y;
        default:
            return -x - y;
    }
}
}  // namespace

float PerlinNoise(float x, float y) {
    const int* p = Permutation();
    const float fx = std::floor(x), fy = std::floor(y);
    // The mask also brings negative cells into 0..255 (-1 becomes 255), so the pattern repeats
    // every 256 units.
    const int xi = int(fx) & 255, yi = int(fy) & 255;
    const float dx = x - fx, dy = y - fy;
    const float u = Fade(dx), v = Fade(dy);
    const int aa = p[p[xi] + yi], ab = p[p[xi] + yi + 1];
    const int ba = p[p[xi + 1] + yi], bb = p[p[xi + 1] + yi + 1];
    // Blends the corner values along x on the cell's two edges, then along y. At whole coordinates
    // the nearest corner's offset is zero, so the result there is 0.5.
    const float x1 = std::lerp(Grad(aa, dx, dy), Grad(ba, dx - 1, dy), u);
    const float x2 = std::lerp(Grad(ab, dx, dy - 1), Grad(bb, dx - 1, dy - 1), u);
    // The sum lies within -1..1; moved to 0..1.
    return std::clamp((std::lerp(x1, x2, v) + 1) * 0.5f, 0.f, 1.f);
}

// [SECTION] Component

void VehicleCondition::Reset() {
    // These repeat the initial values in the header, so a change to one belongs in the other.
    torqueByVida = AnimationCurve::EaseInOut(0, 0.35f, 100, 1);
    brakeByVida = AnimationCurve::EaseInOut(0, 0.4f, 100, 1);
    shiftDelayByVida = AnimationCurve::EaseInOut(0, 1.1f, 100, 0.15f);
}

void VehicleCondition::Awake() {
    if (!car) {
        // The vehicle controller is the component here or above that answers to the
        // controller's member names.
        for (Transform* t = &transform(); t && !car; t = t->parent())
            for (auto& c : t->gameObject().components())
                if (c.get() != this && MemberAccess::Has(c.get(), "maxEngineTorque")) {
                    // The break leaves only the component loop; the walk up the parents ends
                    // through its own test of car.
                    car = c.get();
                    break;
                }
    }
    if (!oneShotSource) {
        auto* s = gameObject().AddComponent<AudioSource>();
        s->playOnAwake = false;
        s->spatialBlend = 1;
        s->minDistance = 5;
        oneShotSource = s;
    }
}

void VehicleCondition::Start() {
    Component* c = car.get();
    // The unworn torques must be read before the first Update overwrites them with worn ones.
    // Reading the gear here keeps the gear the vehicle starts in from counting as a change.
    if (!c) return;
    _baseMaxEngineTorque = MemberAccess::GetFloat(c, "maxEngineTorque", 3000);
    _baseBrakeTorque = MemberAccess::GetFloat(c, "brakeTorque", 2500);
    _prevGear = MemberAccess::GetInt(c, "currentGear", 0);
}

void VehicleCondition::Update() {
    if (!car) return;
    vidaGeral = std::clamp((vidaMotor + vidaFreio + vidaCambio) / 300.f, 0.f, 1.f) * 100;
    // Runs before GearChange, so the hold-off and torque cut of a gear change found in this frame
    // first reach the controller on the next Update.
    TorqueAndShift();
    GearChange();
    StallAndRestart();
    if (_cutTorque) {
        _cutTimer -= time().deltaTime;
        if (_cutTimer <= 0) _cutTorque = false;
    }
}

void VehicleCondition::TorqueAndShift() {
    Component* c = car.get();
    const double now = time().time;
    // Computed from the stored base, never from the controller's current value, or the wear would
    // compound every frame.
    float torque = torqueByVida.Evaluate(vidaMotor) * _baseMaxEngineTorque;
    // A grind overrides the wear curve: with a base of 3000 the torque is 150 whatever the
    // engine's condition.
    if (_cutTorque) torque = _baseMaxEngineTorque * 0.05f;
    MemberAccess::SetFloat(c, "maxEngineTorque", torque);
    MemberAccess::SetFloat(c, "brakeTorque", brakeByVida.Evaluate(vidaFreio) * _baseBrakeTorque);
    // With no lockout active and the shift delay over or never begun, the inputs are left to the
    // controller.
    if (!_gearLockoutActive && (!_isDelayingShift || now >= _delayUntil)) {
        _isDelayingShift = false;
        _gearLockoutActive = false;
        _waitingThrottleDrop = false;
        // A controller driven by code keeps its inputs as written: the clutch this component
        // pressed is let go once, or such a vehicle would never drive again.
        if (clutchHeld_) MemberAccess::SetFloat(c, "clutchInput", 0);
        clutchHeld_ = false;
        return;
    }
    MemberAccess::SetFloat(c, "gasInput", 0);
    MemberAccess::SetFloat(c, "throttleInput", 0);
    float clutch = 1;
    if (_gearLockoutActive) {
        if (requireThrottleDropOnLockout) {
            const float gas = std::abs(MemberAccess::GetFloat(c, "gasInput", 0));
            const float throttle = std::abs(MemberAccess::GetFloat(c, "throttleInput", 0));
            _waitingThrottleDrop = std::max(gas, throttle) > throttleReleaseThreshold;
        }
        if (jitterClutchOnLockout) {
            // The noise moves 6.3 units per second along one fixed row. With an amplitude of 0.25,
            // n = 1 gives a clutch of 0.75, while n at or below 0.5 gives 1 after the clamp.
            const float n = PerlinNoise(float(now * 6.3), 0.123f);
            clutch = std::clamp(1 - clutchJitterAmplitude * (n - 0.5f) * 2, 0.f, 1.f);
        }
        if (now >= _lockoutUntil && !_waitingThrottleDrop) {
            // Ending the lockout also ends the shift delay. The clutch is still written below in
            // this frame and let go on the next Update.
            _gearLockoutActive = false;
            _isDelayingShift = false;
        }
    }
    MemberAccess::SetFloat(c, "clutchInput", clutch);
    clutchHeld_ = true;
}

// Falls in a straight line from twice the base chance at 0 to a quarter of it at 100. With a base
// of 0.15 that is 0.30 at 0, about 0.169 at 50 and 0.0375 at 100.
float VehicleCondition::GrindChance(float vida) const {
    const float b = baseGrindChance;
    return 2 * b + std::clamp(vida / 100, 0.f, 1.f) * (0.25f * b - 2 * b);
}

// Runs between the two configured chances and drops to 0 at the threshold itself. With the
// defaults, vida 22.5 is halfway to 45 and gives 0.45, while just below 45 it is still about 0.25.
float VehicleCondition::LockoutChance(float vida) const {
    if (!(vida < difficultEngageThreshold)) return 0;
    const float d = std::clamp(vida / std::max(difficultEngageThreshold, 1.f), 0.f, 1.f);
    return lockoutChanceAtZeroVida + d * (lockoutChanceAtThreshold - lockoutChanceAtZeroVida);
}

void VehicleCondition::GearChange() {
    // The last gear is the fallback, so a controller without this member never appears to shift.
    const int g = MemberAccess::GetInt(car.get(), "currentGear", _prevGear);
    if (g == _prevGear) return;
    Random& rng = rng_;
    const double now = time().time;
    const float v = std::clamp(vidaCambio, 0.f, 100.f);
    const float r = rng.Range(shiftDelayRange.x, shiftDelayRange.y);
    _isDelayingShift = true;
    // With the default range the delay is 0.088 to 0.385 s at condition 0 and 0.012 to 0.0525 s at
    // 100. Another gear change during a delay replaces its end time.
    _delayUntil = now + double(r * shiftDelayByVida.Evaluate(v));
    if (rng.value() < GrindChance(v)) Grind();
    // The lockout is rolled apart from the grind above, and may bring a grind of its own. Testing
    // the threshold first means a healthier gearbox draws no number for it.
    if (v < difficultEngageThreshold && rng.value() < LockoutChance(v)) {
        _gearLockoutActive = true;
        _waitingThrottleDrop = requireThrottleDropOnLockout;
        _lockoutUntil = now + double(rng.Range(lockoutExtraDelayRange.x, lockoutExtraDelayRange.y));
        if (rng.value() < 0.5f) Grind();
    }
    _prevGear = g;
}

// The torque cut happens even without a clip or source. A second grind restarts the timer instead
// of adding to it.
void VehicleCondition::Grind() {
    if (gearGrindSfx && oneShotSource) oneShotSource->PlayOneShot(gearGrindSfx, 1);
    _cutTorque = true;
    _cutTimer = grindCutSeconds;
}

void VehicleCondition::StallAndRestart() {
    Component* c = car.get();
    // The fallbacks describe a running engine at 1000 rpm, above the default stall threshold, so a
    // controller lacking both members is not stalled.
    const float rpm = MemberAccess::GetFloat(c, "engineRPM", 1000);
    const bool running = MemberAccess::GetBool(c, "engineRunning", true);
    if (!running) {
        // The flag keeps a single restart pending, although this branch runs every frame while the
        // engine is off.
        if (autoRestartAfter > 0 && !_tryingAutoRestart) {
            _tryingAutoRestart = true;
            StartRoutine(Reiniciar(autoRestartAfter));
        }
        return;
    }
    if (vidaMotor <= 25 && rpm < stallRpmThreshold) {
        // The cooldown runs down only while a weak engine is at low revs, and no stall is rolled
        // until it is used up.
        _stallCooldown -= time().deltaTime;
        if (_stallCooldown > 0) return;
        const float b = baseStallPerSec;
        // The factor 60 makes baseStallPerSec the chance per sixtieth of a second, scaled to the
        // frame's length. For a 1/60 s frame and a base of 0.08 this gives 0.08 at condition 0 and
        // 0.061 at 25.
        const float chance =
            (b + (b * 0.05f - b) * std::clamp(vidaMotor / 100, 0.f, 1.f)) * time().deltaTime * 60;
        if (rng_.value() < chance) {
            MemberAccess::Call(c, "KillEngine");
            _stallCooldown = 1.5f;
            _tryingAutoRestart = false;
        }
        return;
    }
    // Outside the stall condition the cooldown is topped up to 0.25 s, so a brief dip in revs does
    // not stall the engine.
    _stallCooldown = std::max(_stallCooldown, 0.25f);
}

Routine VehicleCondition::Reiniciar(float seconds) {
    co_await WaitSeconds{seconds};
    // The engine may have been started during the wait, so its state is read again.
    if (!MemberAccess::GetBool(car.get(), "engineRunning", false))
        MemberAccess::Call(car.get(), "StartEngine");
    // Cleared whether or not the engine started, so that StallAndRestart can schedule another
    // attempt.
    _tryingAutoRestart = false;
}

}  // namespace boleia

// VehicleCondition: makes a worn vehicle drive like one. Three conditions from 0 to 100
// (engine, brakes, gearbox) scale the controller's engine and brake torque through ease curves,
// hold the throttle off for a moment after each gear change (longer with a worn gearbox), may
// grind a gear (a noise and a 0.35 s torque cut to 5 %) or lock it out for a while, stall a weak
// engine at low revs and start a stopped engine again after `autoRestartAfter` seconds.
//
// It never names the controller's type: every value and operation is reached by its member
// name (MemberAccess), so any controller with members of those names works and a missing one is
// skipped quietly.
//
// The controller reads its inputs in Update and applies them in FixedUpdate, so this component
// must run its Update after the controller's (add it after the controller on the same object).
#pragma once

#include <memory>

#include "platform/anim/curve.h"
#include "platform/audio/audio.h"
#include "platform/core/random.h"
#include "platform/core/world.h"

namespace boleia {

class VehicleCondition : public Behaviour {
public:
    Ref<Component> car;  // the vehicle controller, reached by member names only
    Ref<AudioSource> oneShotSource;
    std::shared_ptr<AudioClip> gearGrindSfx;

    float vidaMotor = 100, vidaFreio = 100, vidaCambio = 100;  // 0..100
    float vidaGeral = 100;                                     // computed every frame

    AnimationCurve torqueByVida = AnimationCurve::EaseInOut(0, 0.35f, 100, 1);
    AnimationCurve brakeByVida = AnimationCurve::EaseInOut(0, 0.4f, 100, 1);
    AnimationCurve shiftDelayByVida = AnimationCurve::EaseInOut(0, 1.1f, 100, 0.15f);

    float baseGrindChance = 0.15f;
    float baseStallPerSec = 0.08f;
    float grindCutSeconds = 0.35f;
    Vector2 shiftDelayRange{0.08f, 0.35f};  // s, before the curve's factor
    float stallRpmThreshold = 900;
    float autoRestartAfter = 2.5f;  // s; 0 or less: a stopped engine stays off
    float difficultEngageThreshold = 45;
    float lockoutChanceAtZeroVida = 0.65f;
    float lockoutChanceAtThreshold = 0.25f;
    Vector2 lockoutExtraDelayRange{0.35f, 1.2f};  // s
    bool requireThrottleDropOnLockout = true;
    float throttleReleaseThreshold = 0.12f;
    bool jitterClutchOnLockout = true;
    float clutchJitterAmplitude = 0.25f;

    // The curves' defaults again (what the scene editor's reset gives).
    void Reset();
    // The wear's own random source (shift delays, grinds, lockouts, stalls), apart from the
    // world's so that a worn gearbox never changes what else the seeded run draws.
    void SeedRandom(uint64_t seed) { rng_.Seed(seed); }
    // The chance of a grind per gear change at gearbox condition `vida`.
    float GrindChance(float vida) const;
    // The chance of a lockout per gear change at gearbox condition `vida` (0 at or above the
    // threshold).
    float LockoutChance(float vida) const;

    void Awake() override;
    void Start() override;
    void Update() override;

    BOLEIA_FIELDS(VehicleCondition, car, oneShotSource, gearGrindSfx, vidaMotor, vidaFreio,
                  vidaCambio, vidaGeral, torqueByVida, brakeByVida, shiftDelayByVida,
                  baseGrindChance, baseStallPerSec, grindCutSeconds, shiftDelayRange,
                  stallRpmThreshold, autoRestartAfter, difficultEngageThreshold,
                  lockoutChanceAtZeroVida, lockoutChanceAtThreshold, lockoutExtraDelayRange,
                  requireThrottleDropOnLockout, throttleReleaseThreshold, jitterClutchOnLockout,
                  clutchJitterAmplitude, _prevGear, _cutTorque, _cutTimer, _isDelayingShift,
                  _delayUntil, _gearLockoutActive, _lockoutUntil, _waitingThrottleDrop,
                  _baseMaxEngineTorque, _baseBrakeTorque, _stallCooldown, _tryingAutoRestart)

    // Run-time state, public for scripts and tests.
    int _prevGear = 0;
    bool _cutTorque = false;
    float _cutTimer = 0;
    bool _isDelayingShift = false;
    double _delayUntil = 0;
    bool _gearLockoutActive = false;
    double _lockoutUntil = 0;
    bool _waitingThrottleDrop = false;
    float _baseMaxEngineTorque = -1, _baseBrakeTorque = -1;
    float _stallCooldown = 0;
    bool _tryingAutoRestart = false;

private:
    void TorqueAndShift();
    void GearChange();
    void StallAndRestart();
    void Grind();
    Routine Reiniciar(float seconds);
    Random rng_{0x5EEDC0DEull};
    bool clutchHeld_ = false;  // the hold-off pressed the clutch
};

// Two-dimensional gradient noise, about 0..1, smooth in both coordinates.
float PerlinNoise(float x, float y);

}  // namespace boleia

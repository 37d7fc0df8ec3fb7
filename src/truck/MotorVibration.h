// MotorVibration: the engine's life seen from outside: the radiator fan spins up to
// maxFanSpeed while the engine runs (easing at fanAcceleration, so it keeps turning for a
// while after a stop) and the listed parts shake in their plane by up to
// maxVibrationIntensity metres at 18000 rpm, following smooth noise.
#pragma once

#include <vector>

#include "platform/vehicle/vehicle_controller.h"

namespace boleia {

class MotorVibration : public Behaviour {
public:
    struct PosicaoOriginal {
        Ref<Transform> parte;
        Vector3 posicao{0};  // rest local position
        BOLEIA_RECORD(parte, posicao)
    };

    bool isOn = true;  // engine running, copied every step
    Ref<Transform> ventoinhaTransform;
    float maxFanSpeed = 720;  // degrees per second with the engine running
    Vector3 fanRotationAxis{0, 0, 1};
    float fanAcceleration = 2;             // easing rate, per second
    float maxVibrationIntensity = 0.005f;  // m at 18000 rpm
    float vibrationFrequency = 15;         // noise speed
    float vibrationLerpSpeed = 2;          // easing rate, per second
    std::vector<Ref<Transform>> objetosQueVibram;
    std::vector<PosicaoOriginal> posicoesOriginais;  // one per part, the first listing's
    float currentFanSpeed = 0, currentVibration = 0;
    Ref<VehicleController> carController;

    // Smooth noise in 0..1 (gradient noise on a unit grid), the same on every run.
    static float PerlinNoise(float x, float y);

    void Start() override;
    void FixedUpdate() override;

    BOLEIA_FIELDS(MotorVibration, isOn, ventoinhaTransform, maxFanSpeed, fanRotationAxis,
                  fanAcceleration, maxVibrationIntensity, vibrationFrequency, vibrationLerpSpeed,
                  objetosQueVibram, posicoesOriginais, currentFanSpeed, currentVibration,
                  carController)
};

}  // namespace boleia

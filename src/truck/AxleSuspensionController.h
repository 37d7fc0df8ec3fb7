// AxleSuspensionController: the axles of one vehicle and their heights. An axle's height is
// the local vertical position of its wheel mounts (the WheelCollider objects) under the body:
// lower mounts lift the body, higher mounts lower it or, past the suspension's travel, lift
// the axle's wheels off the road. The current heights ease toward each axle's target, and
// each target is kept in the store per vehicle model and axle ("Suspensao_<id>_Eixo_<i>").
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/physics/wheel_collider.h"

namespace boleia {

struct Axle {
    std::string nome;                   // label on the suspension panel
    std::vector<Ref<Transform>> rodas;  // wheel mounts moved together
    float alturaMin = -0.2f;            // m, lowest mount height (body highest)
    float alturaMax = 0;                // m, highest mount height
    float alturaAtual = 0;              // m now
    float alturaAlvo = 0;               // m, where it eases to
    float alturaOriginal = 0;           // m, the first mount's height when the vehicle started
    float velocidade = 5;               // easing rate toward the target, per second
    BOLEIA_RECORD(nome, rodas, alturaMin, alturaMax, alturaAtual, alturaAlvo, alturaOriginal,
                  velocidade)
};

class AxleSuspensionController : public Behaviour {
public:
    static constexpr float kLimitEpsilon = 0.001f;  // m: a target this close to a limit is at it

    std::vector<Axle> axles;
    bool usarSom = true;
    Ref<AudioSource> audioSource;
    std::shared_ptr<AudioClip> somSubir, somBaixar;
    std::string saveKey;  // "Suspensao_" + the vehicle id
    bool carregado = false;

    void SubirEixo(int index);   // target to alturaMax, saved, somSubir once
    void BaixarEixo(int index);  // target to alturaMin, saved, somBaixar once
    void ResetarOriginal();      // every target back to its original height, saved
    void SalvarSuspensao(int index);
    void CarregarSuspensao();
    void TocarSom(const std::shared_ptr<AudioClip>& clip);
    bool ValidIndex(int index) const { return index >= 0 && index < int(axles.size()); }
    std::string KeyFor(int index) const { return saveKey + "_Eixo_" + std::to_string(index); }

    void Awake() override;
    void Start() override;
    void Update() override;

    BOLEIA_FIELDS(AxleSuspensionController, axles, usarSom, audioSource, somSubir, somBaixar,
                  saveKey, carregado)

private:
    static void Place(Axle& a, float height);
};

// A plain record of air-suspension values per axle pair, kept for the scene; nothing reads it.
class AirSuspension : public Behaviour {
public:
    struct Axis {
        Ref<WheelCollider> wheel1, wheel2;
        float valueMax = 0.15f;
        float valueMin = -0.05f;
        std::string axisName = "0";
        BOLEIA_RECORD(wheel1, wheel2, valueMax, valueMin, axisName)
    };
    std::vector<Axis> axis;
    bool WantsFrameHooks() const override { return false; }
    BOLEIA_FIELDS(AirSuspension, axis)
};

}  // namespace boleia

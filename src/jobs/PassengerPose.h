// PassengerPose: the pose of a ride's passenger figure, driven by its "Sitting" parameter —
// standing at the kerb (legs straight, hips at standing height) or seated (hips on the seat,
// thighs forward, shins down, hands on the knees). The figure's origin is at its feet when
// standing and on the seat when sitting, so a seat point is where the origin goes.
#pragma once

#include <string_view>

#include "platform/core/world.h"

namespace boleia {

class PassengerPose : public Behaviour {
public:
    bool Sitting = false;
    float alturaQuadril = 0.92f;  // metres from the feet to the hip joints when standing
    Ref<Transform> quadril;       // the hips: every limb and the torso hang below it
    Ref<Transform> coxaEsquerda, coxaDireita, canelaEsquerda, canelaDireita;
    Ref<Transform> bracoEsquerdo, bracoDireito;

    // Sets a named parameter; "Sitting" is the only one (others are ignored). Poses at once.
    void SetBool(std::string_view parameter, bool value);
    bool GetBool(std::string_view parameter) const;
    void Aplicar();  // puts the limbs in the pose of `Sitting`

    void Awake() override { Aplicar(); }
    bool WantsFrameHooks() const override { return false; }

    BOLEIA_FIELDS(PassengerPose, Sitting, alturaQuadril, quadril, coxaEsquerda, coxaDireita,
                  canelaEsquerda, canelaDireita, bracoEsquerdo, bracoDireito)
};

}  // namespace boleia

// CancelaStrayTrigger: a barrier for the road traffic (vehicles tagged "Traffic") at a lane the
// player has not paid for: it opens when a traffic vehicle stands in its zone (body slower than
// 0.5 units/s) and closes when a traffic vehicle leaves the zone. The arm turns about its local
// X axis between 0 (closed) and anguloAbertura, each movement taking 1 / velocidade seconds.
#pragma once

#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace boleia {

class CancelaStrayTrigger : public Behaviour {
public:
    static constexpr float kVelocidadeParada = 0.5f;  // units per second

    Ref<Transform> cancela;
    float anguloAbertura = -90;
    float velocidade = 2;
    bool abriu = false;

    Routine AbrirCancela();
    Routine FecharCancela();

    void OnTriggerStay(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    BOLEIA_FIELDS(CancelaStrayTrigger, cancela, anguloAbertura, velocidade, abriu)

private:
    Routine Girar(float destino);
};

}  // namespace boleia

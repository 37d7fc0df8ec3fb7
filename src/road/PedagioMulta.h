// PedagioMulta: a zone on a way round a toll plaza; every time the player's vehicle (tagged
// "Truck") leaves it, R$ 195 are debited ("Pagamento de Multa", refused when the balance is
// lower) and the fine panel shows for 4 s. It does not know about payments: it belongs where
// only an unpaid passage leads.
#pragma once

#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "road/ZoneVisitors.h"

namespace boleia {

class PedagioMulta : public Behaviour {
public:
    static constexpr float kValorMulta = 195;
    static constexpr float kSegundosPainel = 4;

    Ref<GameObject> painelMulta;

    Routine AtivarPainel();

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void OnDisable() override;  // a routine cut short leaves no panel up
    BOLEIA_FIELDS(PedagioMulta, painelMulta)

private:
    ZoneVisitors inside_;
    int showing_ = 0;  // notices of this zone still up
};

}  // namespace boleia

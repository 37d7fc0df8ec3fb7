// PedagioMulta: the toll-evasion fine.
#include "road/PedagioMulta.h"

#include "core/GameNames.h"
#include "economy/DinheiroManager.h"

namespace boleia {

// Charges on leaving the zone, not on entering: an entry is only noted in inside_, and an exit
// that it accepts starts the routine that debits and shows the panel.
void PedagioMulta::OnTriggerEnter(Collider& other) {
    if (GameObject* v = TaggedVehicle(other, names::kTruck)) inside_.Enter(*v);
}

void PedagioMulta::OnTriggerExit(Collider& other) {
    GameObject* v = TaggedVehicle(other, names::kTruck);
    if (v && inside_.Exit(*v)) StartRoutine(AtivarPainel());
}

Routine PedagioMulta::AtivarPainel() {
    if (DinheiroManager* ledger = DinheiroManager::Instance.get())
        ledger->Remover(kValorMulta, "Pagamento de Multa");
    // Counted before the panel shows, so OnDisable can tell that a notice is up.
    ++showing_;
    if (GameObject* p = painelMulta.get()) p->SetActive(true);
    co_await WaitSeconds{kSegundosPainel};
    --showing_;
    if (GameObject* p = painelMulta.get()) p->SetActive(false);  // the panel may be gone by now
}

void PedagioMulta::OnDisable() {
    if (showing_ > 0)
        if (GameObject* p = painelMulta.get()) p->SetActive(false);
    // A routine cut short never reaches its own decrement.
    showing_ = 0;
}

}  // namespace boleia

// PedagioCloseTrigger: closes a plaza's barriers behind the player's vehicle.
#include "road/PedagioCloseTrigger.h"

#include "core/GameNames.h"
#include "platform/core/log.h"

namespace boleia {

// Notes the tagged vehicle's entry in inside_ and closes the whole plaza only when Exit accepts
// its departure, so an exit that inside_ rejects leaves the barriers as they are.
void PedagioCloseTrigger::OnTriggerEnter(Collider& other) {
    if (GameObject* v = TaggedVehicle(other, names::kTruck)) inside_.Enter(*v);
}

void PedagioCloseTrigger::OnTriggerExit(Collider& other) {
    GameObject* v = TaggedVehicle(other, names::kTruck);
    if (!v || !inside_.Exit(*v)) return;
    if (Pedagio* p = pedagio.get()) {
        p->FecharTodasCancelas();
        Log::Info("Fechando todas as cancelas...");
    }
}

}  // namespace boleia

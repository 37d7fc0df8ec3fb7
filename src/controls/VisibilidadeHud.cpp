// VisibilidadeHud: panels over the driving controls, the controls only with a vehicle.
#include "controls/VisibilidadeHud.h"

#include <algorithm>

#include "platform/vehicle/vehicle_controller.h"

namespace boleia {

// Polls the panels and the player's vehicle again in each late update, so whatever opens a panel
// need not report it here.
void VisibilidadeHud::LateUpdate() {
    painelAberto = std::any_of(paineis.begin(), paineis.end(), [](const Ref<GameObject>& p) {
        return p && p->activeInHierarchy();
    });
    temVeiculo = VehicleController::ActivePlayerVehicle(world()) != nullptr;
    bool showControls = temVeiculo && !painelAberto;
    for (const Ref<CanvasGroup>& group : controles)
        if (CanvasGroup* g = group.get()) g->visible = showControls;
    // The shade is switched only when its state differs, and one that is unset is skipped.
    if (GameObject* shade = bloqueio.get(); shade && shade->activeSelf() != painelAberto)
        shade->SetActive(painelAberto);
}

}  // namespace boleia

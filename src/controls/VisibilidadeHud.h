// VisibilidadeHud: which part of the driving screen shows. While any of its panels is open the
// panel has the screen: the driving controls hide and a shade under the panels takes every
// touch that misses them. The driving controls show only once the player has a vehicle.
#pragma once

#include <vector>

#include "platform/ui/ui.h"

namespace boleia {

class VisibilidadeHud : public Behaviour {
public:
    std::vector<Ref<GameObject>> paineis;     // panels that take the screen while open
    std::vector<Ref<CanvasGroup>> controles;  // shown only with a vehicle and no panel open
    Ref<GameObject> bloqueio;                 // the shade under the panels, up while one is open
    bool painelAberto = false;                // this frame: some panel is open
    bool temVeiculo = false;                  // this frame: the player has a vehicle

    void LateUpdate() override;

    BOLEIA_FIELDS(VisibilidadeHud, paineis, controles, bloqueio, painelAberto, temVeiculo)
};

}  // namespace boleia

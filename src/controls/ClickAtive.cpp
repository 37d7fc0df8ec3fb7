// ClickAtive: counts clicks and flips its object at the required count.
#include "controls/ClickAtive.h"

namespace boleia {

void ClickAtive::OnClick() {
    ++contador;
    if (contador < cliquesNecessarios) return;
    if (GameObject* target = objetoParaAtivar.get()) target->SetActive(!ativo);
    ativo = !ativo;
    contador = 0;
}

}  // namespace boleia

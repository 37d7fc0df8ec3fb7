// ClickAtive: a hidden multi-tap switch; every `cliquesNecessarios`-th click shows or hides
// `objetoParaAtivar`.
#pragma once

#include "platform/core/world.h"

namespace boleia {

class ClickAtive : public Behaviour {
public:
    Ref<GameObject> objetoParaAtivar;
    int cliquesNecessarios = 3;
    int contador = 0;
    bool ativo = false;

    void OnClick();

    BOLEIA_FIELDS(ClickAtive, objetoParaAtivar, cliquesNecessarios, contador, ativo)
};

}  // namespace boleia

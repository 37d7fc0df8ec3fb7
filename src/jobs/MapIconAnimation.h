// MapIconAnimation: job markers float up and down, spin and pulse.
#pragma once

#include "platform/core/world.h"

namespace boleia {

class MapIconAnimation : public Behaviour {
public:
    float altura = 0.3f;            // float height, scene units
    float velocidadeFlutuacao = 2;  // radians per second of game time
    float velocidadeRotacao = 60;   // degrees per second about the vertical
    float intensidadePulso = 0.1f;  // relative size change
    float velocidadePulso = 2;      // radians per second
    Vector3 posInicial{0};          // set when it first runs
    Vector3 escalaInicial{1};

    void Start() override;
    void Update() override;
    BOLEIA_FIELDS(MapIconAnimation, altura, velocidadeFlutuacao, velocidadeRotacao,
                  intensidadePulso, velocidadePulso, posInicial, escalaInicial)
};

}  // namespace boleia

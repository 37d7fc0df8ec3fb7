// SliderCorEstado: a status bar (fuel, condition) — a slider showing `valor` in 0..1, a text
// "nome {0}%" and a fill coloured green from 0.8, yellow from 0.5, orange from 0.25, red below.
// Nothing in the game writes `valor`; the scene or an animation sets it.
#pragma once

#include <string>

#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace boleia {

class SliderCorEstado : public Behaviour {
public:
    Ref<Slider> slider;
    Ref<Image> fillImage;
    Ref<Text> valorTexto;
    std::string nome;
    float valor = 1;
    Color corVerde{0.2f, 0.8f, 0.2f, 1};
    Color corAmarela{1, 0.8f, 0.2f, 1};
    Color corLaranja{1, 0.5f, 0.1f, 1};
    Color corVermelha{1, 0.2f, 0.2f, 1};

    void Update() override;

    BOLEIA_FIELDS(SliderCorEstado, slider, fillImage, valorTexto, nome, valor, corVerde, corAmarela,
                  corLaranja, corVermelha)
};

}  // namespace boleia

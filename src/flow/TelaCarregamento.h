// TelaCarregamento: the loading screen's progress bar and tip. Each time the screen shows, the
// bar fills from empty to full over `duracao` seconds and one of `dicas`, picked by the clock,
// is shown.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/ui.h"

namespace boleia {

class TelaCarregamento : public Behaviour {
public:
    Ref<Image> barra;  // its fill follows the time shown
    Ref<Text> textoDica;
    std::vector<std::string> dicas;
    float duracao = 3;  // s: the menu's loading pause, so the bar is full as the world opens
    float tempo = 0;    // s since the screen showed

    void OnEnable() override;
    void Update() override;

    BOLEIA_FIELDS(TelaCarregamento, barra, textoDica, dicas, duracao, tempo)
};

}  // namespace boleia

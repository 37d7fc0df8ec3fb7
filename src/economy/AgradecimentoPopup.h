// AgradecimentoPopup: a one-time thank-you popup whose button pays a bonus.
#pragma once

#include "platform/ui/ui.h"

namespace boleia {

class AgradecimentoPopup : public Behaviour {
public:
    Ref<GameObject> painelAgradecimento;
    std::string key = "AGRADECIMENTO_100K";

    void MostrarAgradecimento();
    void Fechar();
    void Start() override;

    BOLEIA_FIELDS(AgradecimentoPopup, painelAgradecimento, key)
};

}  // namespace boleia

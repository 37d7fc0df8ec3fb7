// DinheiroUIText: a balance label that follows the ledger while enabled.
#pragma once

#include "platform/ui/ui.h"

namespace boleia {

class DinheiroUIText : public Behaviour {
public:
    Ref<Text> texto;
    std::string prefixo = "R$ ";
    bool usarSeparadorMilhar = true;

    void AtualizarTexto(float saldo);
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

    BOLEIA_FIELDS(DinheiroUIText, texto, prefixo, usarSeparadorMilhar)
};

}  // namespace boleia

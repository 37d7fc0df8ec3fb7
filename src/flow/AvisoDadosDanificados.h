// AvisoDadosDanificados: tells the player, once per run, that their saved data was damaged and
// set aside (the store keeps the damaged copy), so that a fresh start is not a silent loss.
#pragma once

#include "platform/ui/ui.h"

namespace boleia {

class AvisoDadosDanificados : public Behaviour {
public:
    Ref<GameObject> painelAviso;
    Ref<Text> textoAviso;
    std::string mensagem = "Seus dados estavam danificados; uma cópia foi guardada.";

    void Start() override;
    void FecharAviso();  // bound to the panel's button

    BOLEIA_FIELDS(AvisoDadosDanificados, painelAviso, textoAviso, mensagem)
};

}  // namespace boleia

// RoomCodePanel: shows the host the code that other players type to join ("Código da sala:
// ABC234", from SessionKeeper.joinCode) with a button that copies it to the clipboard. Hidden
// on clients and while there is no code.
#pragma once

#include <string>

#include "platform/ui/ui.h"

namespace boleia {

class RoomCodePanel : public Behaviour {
public:
    Ref<GameObject> painel;  // shown to the host only
    Ref<Text> textoCodigo;
    Ref<Text> textoCopiado;  // "Copiado!" after a copy; may be missing
    std::string prefixo = "Código da sala: ";

    void CopyJoinCode();

    void Update() override;

    BOLEIA_FIELDS(RoomCodePanel, painel, textoCodigo, textoCopiado, prefixo)

private:
    std::string shown_;
};

}  // namespace boleia

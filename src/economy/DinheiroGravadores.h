// DinheiroGravadores: a creator-code field; the right code credits a fixed amount.
#pragma once

#include "platform/core/secret.h"
#include "platform/ui/ui.h"

namespace boleia {

class DinheiroGravadores : public Behaviour {
public:
    Ref<InputField> Field;
    SecretText Key;  // the creator code, from the settings; inspection only sees that it is set
    float Valor = 0;

    void MoneyDev();

    BOLEIA_FIELDS(DinheiroGravadores, Field, Key, Valor)
};

}  // namespace boleia

// DinheiroGravadores: a creator-code field; the right code credits a fixed amount.
#pragma once

#include "platform/ui/ui.h"

namespace boleia {

class DinheiroGravadores : public Behaviour {
public:
    Ref<InputField> Field;
    std::string Key;  // the creator code, from the settings; never listed, logged or shown
    float Valor = 0;

    void MoneyDev();

    // Key stays out of the inspectable fields on purpose.
    BOLEIA_FIELDS(DinheiroGravadores, Field, Valor)
};

}  // namespace boleia

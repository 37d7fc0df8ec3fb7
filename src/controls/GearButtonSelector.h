// GearButtonSelector: highlights which of the R, N and D buttons was pressed last.
#pragma once

#include "platform/ui/ui.h"

namespace boleia {

class GearButtonSelector : public Behaviour {
public:
    struct GearButton {
        Ref<Button> button;
        Ref<Text> text;
        BOLEIA_RECORD(button, text)
    };
    GearButton buttonR, buttonN, buttonD;
    Color colorSelected = Color::Green();
    Color colorNormal = Color::White();

    void Select(const GearButton& chosen);  // recolours the texts only

    void Start() override;
    void OnDisable() override;

    BOLEIA_FIELDS(GearButtonSelector, buttonR, buttonN, buttonD, colorSelected, colorNormal)
};

}  // namespace boleia

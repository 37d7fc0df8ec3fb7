// GearButtonSelector: highlights R, N or D after the player vehicle's real gear direction
// (neutral, reverse, forward), whatever changed it — the on-screen buttons, the keyboard, a
// gamepad or the automatic gearbox reversing at a standstill. Without a player vehicle the
// button pressed last stays highlighted, R when (re)enabled.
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
    // The button of the player vehicle's gear direction; null without a player vehicle.
    const GearButton* VehicleGear() const;

    void Start() override;
    void LateUpdate() override;  // after this frame's gear changes
    void OnDisable() override;

    BOLEIA_FIELDS(GearButtonSelector, buttonR, buttonN, buttonD, colorSelected, colorNormal)
};

}  // namespace boleia

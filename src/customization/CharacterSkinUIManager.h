// CharacterSkinUIManager: the skin panel — an address input, apply and reset — for the
// player's character. It stores the address under "PLAYER_SKIN"; it does not talk to the
// network (the others see a new skin when this player's objects next spawn).
#pragma once

#include "customization/CharacterSkinManager.h"
#include "platform/ui/ui.h"

namespace boleia {

class CharacterSkinUIManager : public Behaviour {
public:
    static constexpr const char* KEY = "PLAYER_SKIN";

    Ref<CharacterSkinManager> target;  // the scene's first one when not set
    Ref<InputField> input;
    Ref<Button> applyBtn;
    Ref<Button> resetBtn;

    void Start() override;
    void Apply();
    void ResetSkin();

    BOLEIA_FIELDS(CharacterSkinUIManager, KEY, target, input, applyBtn, resetBtn)
};

}  // namespace boleia

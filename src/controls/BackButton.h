// BackButton: a phone's back button ("AC Back" as SDL names it) opens the pause menu, and closes
// it again when it is open, as the menu's "Continuar" does.
#pragma once

#include "platform/ui/ui.h"

namespace boleia {

class BackButton : public Behaviour {
public:
    static constexpr const char* kKey = "AC Back";
    Ref<Button> pauseButton;    // opens the pause menu (the HUD's "Pausa")
    Ref<GameObject> pauseMenu;  // the menu's shade; open while active

    void Update() override;
    BOLEIA_FIELDS(BackButton, pauseButton, pauseMenu)
};

}  // namespace boleia

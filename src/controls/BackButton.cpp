// BackButton: the back key toggles the pause menu.
#include "controls/BackButton.h"

#include "platform/input/input.h"

namespace boleia {

void BackButton::Update() {
    Input* input = Input::Get();
    if (!input || !input->GetKeyDown(kKey)) return;
    if (GameObject* menu = pauseMenu.get(); menu && menu->activeSelf()) {
        menu->SetActive(false);
    } else if (Button* open = pauseButton.get(); open && open->IsInteractable()) {
        open->Press();
    }
}

}  // namespace boleia

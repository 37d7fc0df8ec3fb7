// InputMobile: feeds the walking character. Every frame the run axis is the on-screen
// joystick's direction, or the keyboard's "Horizontal" and "Vertical" axes while W, S, A or D
// is held; the look axis is the touch area's drag. On desktop, Space jumps and Left Shift runs.
#pragma once

#include "character/CharacterControl.h"
#include "character/OnFootInput.h"

namespace boleia {

class InputMobile : public Behaviour {
public:
    Ref<Joystick> joyStick;
    Ref<TouchLookArea> TouchField;
    Ref<CharacterControl> fps;
    std::string jumpKey = "Space", runKey = "Left Shift";

    void Update() override;
    BOLEIA_FIELDS(InputMobile, joyStick, TouchField, fps, jumpKey, runKey)

private:
    bool runningByKey_ = false;
};

}  // namespace boleia

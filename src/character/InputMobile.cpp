// InputMobile: joystick or keys into RunAxis, the touch area into LookAxis.
#include "character/InputMobile.h"

#include "platform/input/input.h"

namespace boleia {

// Overwrites the character's RunAxis and LookAxis each frame, with a held movement key winning
// over the joystick, then turns key presses into Jump, Run and Walk calls.
void InputMobile::Update() {
    CharacterControl* c = fps.get();
    if (!c) return;
    Vector2 run = joyStick ? joyStick->Direction : Vector2(0);
    Input* in = Input::Get();
    if (in && (in->GetKey("W") || in->GetKey("S") || in->GetKey("A") || in->GetKey("D")))
        run = Vector2(in->GetAxis("Horizontal"), in->GetAxis("Vertical"));
    c->RunAxis = run;
    c->LookAxis = TouchField ? TouchField->TouchDist() : Vector2(0);
    if (!in) return;
    if (!jumpKey.empty() && in->GetKeyDown(jumpKey)) c->Jump();
    bool shift = !runKey.empty() && in->GetKey(runKey);
    // Acts only when the key changes, so an unheld key does not cancel a run begun elsewhere.
    if (shift && !runningByKey_) c->Run();
    if (!shift && runningByKey_) c->Walk();
    runningByKey_ = shift;
}

}  // namespace boleia

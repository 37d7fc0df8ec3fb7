// PlayerAnimation: moving walks or runs (and ends a dance); standing idles or dances.
#include "character/PlayerAnimation.h"

#include <cmath>

namespace boleia {

void PlayerAnimation::Update() {
    CharacterControl* c = controller.get();
    if (!c) return;
    bool moving = std::abs(c->RunAxis.y) > CharacterControl::kDeadZone ||
                  std::abs(c->RunAxis.x) > CharacterControl::kDeadZone;
    if (moving) {
        dancing = false;
        CurrentState = c->isRunning ? 3 : 1;
    } else {
        CurrentState = dancing ? 2 : 0;
    }
    if (Animator* a = animator.get()) {
        a->SetBool("Idle", CurrentState == 0);
        a->SetBool("Walk", CurrentState == 1);
        a->SetBool("Dance", CurrentState == 2);
        a->SetBool("Run", CurrentState == 3);
    }
}

}  // namespace boleia

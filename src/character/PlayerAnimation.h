// PlayerAnimation: picks the walker's clip: 0 idle, 1 walk, 2 dance, 3 run, as the animator's
// bools "Idle", "Walk", "Dance" and "Run".
#pragma once

#include "character/CharacterControl.h"
#include "platform/anim/animator.h"

namespace boleia {

class PlayerAnimation : public Behaviour {
public:
    Ref<Animator> animator;
    Ref<CharacterControl> controller;
    bool dancing = false;
    int CurrentState = 0;

    void Dance() { dancing = !dancing; }
    void Update() override;

    BOLEIA_FIELDS(PlayerAnimation, animator, controller, dancing, CurrentState)
};

}  // namespace boleia

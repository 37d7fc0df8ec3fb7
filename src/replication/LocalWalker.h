// LocalWalker: how the online proxy walker finds the player's own walking character. The
// on-foot controls register the walker here when it wakes (and clear it when it goes); the
// proxy reads its transform, whether it is active, and its animation state (0 idle, 1 walk,
// 2 dance, 3 run).
#pragma once

#include <functional>

#include "platform/core/object.h"

namespace boleia {

struct LocalWalker {
    Ref<GameObject> walker;             // the walking character, tagged "Player"
    std::function<int()> currentState;  // its animation state; none reads as idle

    // The walker of the running world, if one registered.
    static LocalWalker& Current();
};

}  // namespace boleia

// What the room browser's flow adds to the online world: NimbusRelay, which creates or joins
// the room chosen in the menu, and its loading screen.
#pragma once

#include "platform/core/world.h"

namespace boleia {

void AddRelayWorldObjects(World& world);

}  // namespace boleia

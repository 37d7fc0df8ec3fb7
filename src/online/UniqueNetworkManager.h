// UniqueNetworkManager: keeps exactly one network object (the one carrying the network layer's
// manager) alive across scene changes: a return to the menu keeps the first menu visit's object
// and drops the new copy the menu scene builds.
#pragma once

#include "platform/core/world.h"

namespace boleia {

class UniqueNetworkManager : public Behaviour {
public:
    void Awake() override;
    BOLEIA_FIELDS(UniqueNetworkManager)
};

}  // namespace boleia

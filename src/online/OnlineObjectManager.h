// OnlineObjectManager: prepares a networked vehicle for the world it is in. Offline it switches
// the vehicle's offline and online parts; online the owner drives its copy (kinematic for its
// first second, so it settles where it was spawned), and every other player's copy becomes a
// "Ghost" that cannot push anything.
#pragma once

#include <vector>

#include "platform/net/network_behaviour.h"
#include "platform/physics/physics.h"

namespace boleia {

class OnlineObjectManager : public net::NetworkBehaviour {
public:
    static constexpr float kOwnerSettleSeconds = 1;

    std::vector<Ref<Behaviour>> scriptsToEnable;    // on offline and for the owner online
    std::vector<Ref<Behaviour>> scriptsToDisable;   // off offline
    std::vector<Ref<GameObject>> objectsToDisable;  // off on other players' copies
    Ref<Rigidbody> rbCab;                           // frozen on other players' copies

    void Awake() override;
    void Start() override;

    BOLEIA_FIELDS(OnlineObjectManager, scriptsToEnable, scriptsToDisable, objectsToDisable, rbCab,
                  kOwnerSettleSeconds)

private:
    Routine SettleOwner();
};

}  // namespace boleia

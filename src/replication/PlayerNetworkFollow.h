// PlayerNetworkFollow: the others' view of a player on foot. A network object owned by the
// player copies the local walking character's position and rotation (the network transform on
// it, owner-authoritative, carries them), whether the walker is active, and its animation
// state; on other devices the proxy body shows exactly while the walker is active, posed by
// the state (0 idle, 1 walk, 2 dance, 3 run). The owner hides its own proxy. While the owner's
// device has no walker at all, the proxy counts as inactive (hidden) rather than standing at
// the origin.
#pragma once

#include "platform/net/network_behaviour.h"
#include "replication/ProxyAnimator.h"

namespace boleia {

class PlayerNetworkFollow : public net::NetworkBehaviour {
public:
    Ref<Transform> realPlayer;  // the local walker (owner only)
    Ref<ProxyAnimator> animator;
    Ref<GameObject> visual;
    bool eMeu = false;

    using RW = net::NetworkVariableWritePermission;
    using RR = net::NetworkVariableReadPermission;
    net::NetworkVariable<int> animState{this, 0, RR::Everyone, RW::Owner};
    net::NetworkVariable<bool> ativo{this, true, RR::Everyone, RW::Owner};

    // Exactly one of "Idle", "Walk", "Dance", "Run" true for states 0..3; none for others.
    void ApplyAnimation(int state);

    void OnNetworkSpawn() override;
    void Update() override;

    BOLEIA_FIELDS(PlayerNetworkFollow, realPlayer, animator, visual, eMeu, animState, ativo)

private:
    void FindWalker();
    double lookedAt_ = -1e9;
};

}  // namespace boleia

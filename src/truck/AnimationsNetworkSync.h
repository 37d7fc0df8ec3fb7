// AnimationsNetworkSync: the network half of AnimationsController on the same object. A button
// on the owner's copy asks the server to toggle a group; the server tells every copy (its own
// too) to play it from that copy's own state. A copy that joins late asks the server for the
// states of every group and plays the groups that are active there.
//
// Calls: ToggleServerRpc(index) and RequestSyncServerRpc(requesterId) need no ownership (only
// the owner's copy sends the first); ToggleClientRpc(index) goes to everyone and
// SendFullSyncClientRpc(estados) to the requester only. A state list longer or shorter than
// this copy's groups is cut to the shorter of the two.
#pragma once

#include <optional>
#include <vector>

#include "platform/net/network_behaviour.h"

namespace boleia {

class AnimationsController;

class AnimationsNetworkSync : public net::NetworkBehaviour {
public:
    Ref<AnimationsController> controller;  // the one on the same object when not set

    // The button's action: offline it plays the group at once; online only the owner's copy
    // asks the server, other copies do nothing. A group whose rules forbid it now (moving,
    // blocked, waiting for its dependency) is not asked for.
    void RequestToggleAnimation(int index);

    net::ServerRpc<int> ToggleServerRpc{this, &AnimationsNetworkSync::OnToggleServer,
                                        net::RequireOwnership::No};
    net::ClientRpc<int> ToggleClientRpc{this, &AnimationsNetworkSync::OnToggleClient};
    net::ServerRpc<uint64_t> RequestSyncServerRpc{this, &AnimationsNetworkSync::OnRequestSync,
                                                  net::RequireOwnership::No};
    net::ClientRpc<std::optional<std::vector<bool>>> SendFullSyncClientRpc{
        this, &AnimationsNetworkSync::OnFullSync};

    void Awake() override;
    void OnNetworkSpawn() override;

    BOLEIA_FIELDS(AnimationsNetworkSync, controller)

private:
    void OnToggleServer(int index);
    void OnToggleClient(int index);
    void OnRequestSync(uint64_t requesterId);
    void OnFullSync(std::optional<std::vector<bool>> estados);
    Routine ApplyFullSync(std::vector<bool> estados);
};

}  // namespace boleia

// OnlinePlayerCounter: shows "players/maximum" to everybody in the online world, and writes the
// number of players into the hosted room ("players"), where the room panel's list reads it.
// Lives on a network object of the online world; the server counts, every copy shows.
#pragma once

#include "platform/net/network_behaviour.h"
#include "platform/ui/ui.h"

namespace boleia {

class OnlinePlayerCounter : public net::NetworkBehaviour {
public:
    Ref<Text> counterText;  // may be missing
    int lastCount = -1;     // the count last sent

    net::ClientRpc<int, int> UpdateCounterClientRpc{this, &OnlinePlayerCounter::OnUpdateCounter};

    void OnClientUpdate(uint64_t clientId);
    void UpdateCount();  // server only

    void OnEnable() override;
    void OnDisable() override;
    void OnNetworkSpawn() override;

    BOLEIA_FIELDS(OnlinePlayerCounter, counterText, lastCount)

private:
    void OnUpdateCounter(int current, int max);
    Ref<net::NetworkManager> manager_;
    bool pendingUpdate_ = false;  // enabled as the server before the object was spawned
};

}  // namespace boleia

// OnlinePlayerCounter: counts on every connect and disconnect, sends on change, and keeps the
// room's "players" value current.
#include "online/OnlinePlayerCounter.h"

#include "online/LobbyHeartbeat.h"
#include "online/NimbusServices.h"
#include "online/SessionKeeper.h"
#include "platform/core/log.h"
#include "platform/net/network_manager.h"

namespace boleia {

// The manager is stored before UpdateCount because that method works through manager_. The direct
// call covers clients that connected before this object subscribed.
void OnlinePlayerCounter::OnEnable() {
    net::NetworkManager* m = GetNetworkManager();
    if (!m) return;
    m->OnClientConnectedCallback.Subscribe(this, [this](uint64_t id) { OnClientUpdate(id); });
    m->OnClientDisconnectCallback.Subscribe(this, [this](uint64_t id) { OnClientUpdate(id); });
    manager_ = m;
    if (m->IsServer()) UpdateCount();
}

// Unsubscribes from the manager remembered by OnEnable. The reference may be empty by now, and
// then there is nothing to undo.
void OnlinePlayerCounter::OnDisable() {
    if (net::NetworkManager* m = manager_.get()) {
        m->OnClientConnectedCallback.Unsubscribe(this);
        m->OnClientDisconnectCallback.Unsubscribe(this);
    }
    manager_ = nullptr;
}

// Makes up for a count that came too early. The flag is set only on the server, so this does
// nothing on clients.
void OnlinePlayerCounter::OnNetworkSpawn() {
    if (pendingUpdate_) UpdateCount();
}

// The id is not needed: counting the whole list afresh means a missed or repeated event cannot
// make the number drift.
void OnlinePlayerCounter::OnClientUpdate(uint64_t) {
    UpdateCount();
}

void OnlinePlayerCounter::UpdateCount() {
    net::NetworkManager* m = manager_.get();
    if (!m || !m->IsServer()) return;
    // A scene's network objects are spawned after the scene is built: the first count waits.
    if (!IsSpawned()) {
        pendingUpdate_ = true;
        return;
    }
    pendingUpdate_ = false;
    const int count = int(m->ConnectedClientsIds().size());
    SessionKeeper* keeper = SessionKeeper::Instance.get();
    const int maximum = keeper ? keeper->maxPlayers : 0;
    // lastCount starts at -1, so the first count is sent whatever it is. Later calls with the same
    // count skip the message but still write the room's value below.
    if (count != lastCount) {
        lastCount = count;
        Log::Info("[MP] Jogadores na sala: " + std::to_string(count) + "/" +
                  std::to_string(maximum));
        UpdateCounterClientRpc(count, maximum);
    }
    // Without a hosted room's id there is nothing to update; the players have their message by
    // now.
    if (LobbyHeartbeat::lobbyId.empty()) return;
    services::client::RoomDataUpdate update;
    update["players"] =
        services::client::DataValue{std::to_string(count), services::client::Visibility::Public};
    // Nobody waits for the answer, so a slow request does not hold up the count.
    online::Forget(online::Services().UpdateRoomData(LobbyHeartbeat::lobbyId, std::move(update)));
}

void OnlinePlayerCounter::OnUpdateCounter(int current, int max) {
    if (Text* text = counterText.get())
        text->text = std::to_string(current) + "/" + std::to_string(max);
}

}  // namespace boleia

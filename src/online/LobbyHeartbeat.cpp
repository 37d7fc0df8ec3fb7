// LobbyHeartbeat: heartbeats for the hosted room, and its deletion on the way out.
#include "online/LobbyHeartbeat.h"

#include "online/NimbusServices.h"

namespace boleia {

void LobbyHeartbeat::Update() {
    if (lobbyId.empty() || deleting_ > 0) return;  // no heartbeat for a room on its way out
    timer -= time().deltaTime;
    if (timer > 0) return;
    timer = kIntervalSeconds;
    online::Forget(online::Services().SendHeartbeat(lobbyId));  // a failed one waits its turn
}

Task<void> LobbyHeartbeat::DeleteLobby() {
    // One deletion at a time: quitting calls this, and the world unloading on the way out
    // calls it again while the first is still on its way to the services.
    if (lobbyId.empty() || deleting_ > 0) co_return;
    const std::string id = lobbyId;
    ++deleting_;
    co_await online::DeleteRoom(id);
    --deleting_;
    if (lobbyId == id) lobbyId.clear();  // also after a failed deletion; a newer room stays
}

void LobbyHeartbeat::OnApplicationQuit() {
    DeleteLobby();
}

void LobbyHeartbeat::OnDestroy() {
    DeleteLobby();
}

}  // namespace boleia

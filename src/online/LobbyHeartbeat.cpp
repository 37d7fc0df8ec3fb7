// LobbyHeartbeat: heartbeats for the hosted room, and its deletion on the way out.
#include "online/LobbyHeartbeat.h"

#include "online/NimbusServices.h"

namespace boleia {

void LobbyHeartbeat::Update() {
    if (lobbyId.empty()) return;
    timer -= time().deltaTime;
    if (timer > 0) return;
    timer = kIntervalSeconds;
    online::Forget(online::Services().SendHeartbeat(lobbyId));  // a failed one waits its turn
}

Task<void> LobbyHeartbeat::DeleteLobby() {
    if (lobbyId.empty()) co_return;
    const std::string id = lobbyId;
    co_await online::DeleteRoom(id);
    if (lobbyId == id) lobbyId.clear();  // also after a failed deletion; a newer room stays
}

void LobbyHeartbeat::OnApplicationQuit() {
    DeleteLobby();
}

void LobbyHeartbeat::OnDestroy() {
    DeleteLobby();
}

}  // namespace boleia

// SessionKeeper: survives scene changes; on the online world's load it publishes "ready" = "1"
// for the room this process hosts.
#include "online/SessionKeeper.h"

#include "core/GameNames.h"
#include "online/LobbyHeartbeat.h"
#include "online/NimbusServices.h"
#include "platform/core/log.h"

namespace boleia {

// The first keeper to wake claims Instance, survives scene changes and listens for scene loads; a
// later copy destroys its own object. When the online scene loads and LobbyHeartbeat holds a lobby
// id, a routine sends the ready mark for that room.
void SessionKeeper::Awake() {
    if (Instance && Instance.get() != this) {
        Destroy(&gameObject());
        return;
    }
    primary_ = true;
    Instance = this;
    world().DontDestroyOnLoad(&gameObject());
    Log::Info("SessionKeeper iniciado");
    world().sceneLoaded.Subscribe(this, [this](const SceneInfo& s) { OnSceneLoaded(s); });
}

void SessionKeeper::OnDestroy() {
    // A duplicate never subscribed or claimed Instance, so its destruction must leave the live
    // keeper's registration alone.
    if (!primary_) return;
    // The subscribed handler captures this, so it has to be removed before the object goes.
    world().sceneLoaded.Unsubscribe(this);
    if (Instance.get() == this) Instance = nullptr;
}

void SessionKeeper::OnSceneLoaded(const SceneInfo& scene) {
    Log::Info("Cena carregada: " + scene.name);
    if (!SceneNameEquals(scene.name, names::kOnlineScene)) return;
    Log::Info("Cena ONLINE detectada");
    if (LobbyHeartbeat::lobbyId.empty()) {
        Log::Info("LobbyID vazio");
        return;
    }
    // The routine takes its own copy of the id, so a later change to the static one does not
    // affect the update in progress.
    StartRoutine(MarkReady(LobbyHeartbeat::lobbyId));
}

Routine SessionKeeper::MarkReady(std::string lobbyId) {
    services::client::RoomDataUpdate update;
    update["ready"] = services::client::DataValue{"1", services::client::Visibility::Public};
    std::string error;
    try {
        co_await online::Services().UpdateRoomData(lobbyId, std::move(update));
    } catch (...) {
        // A failed update ends as a warning in the log; it is not tried again here.
        error = online::ErrorText(std::current_exception());
    }
    if (error.empty())
        Log::Info("Lobby marcado READY");
    else
        Log::Warning("Erro ao marcar ready: " + error);
}

}  // namespace boleia

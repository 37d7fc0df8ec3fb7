// AutoDisconnect: the online world's watcher that brings the player back to the menu when the
// game ends for any reason — the host gone, the transport failed, the server stopped, no local
// client, the own truck despawned, the room gone from the lobby — and, for a host, deletes the
// room of `LobbyId` on the way.
#pragma once

#include <string>

#include "platform/core/task.h"
#include "platform/core/world.h"
#include "platform/net/network_object.h"

namespace boleia {

namespace net {
class NetworkManager;
}

class AutoDisconnect : public Behaviour {
public:
    // The room hosted by this process through the join-by-name panel, and whether this process
    // is its host; set by that panel, cleared by the host cleanup.
    static inline std::string LobbyId;
    static inline bool IsHost = false;
    static constexpr float kRoomCheckSeconds = 4;

    std::string menuSceneName = "MENU";
    Ref<net::NetworkObject> playerTruck;  // the local player's truck, when the scene gives it
    bool registeredCallbacks = false;
    bool forcingReturn = false;  // a return has started: the component stays idle
    float checkTimer = 0;        // seconds since the last room check

    // Shuts the network layer down and loads `menuSceneName`, once.
    void GoToMenu();
    // Shuts the layer down, deletes the room of `LobbyId` (errors ignored), clears the statics.
    static Task<void> HostCleanupNow();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    BOLEIA_FIELDS(AutoDisconnect, LobbyId, IsHost, menuSceneName, playerTruck, registeredCallbacks,
                  forcingReturn, checkTimer, kRoomCheckSeconds)

private:
    void OnClientDisconnected(uint64_t clientId);
    void OnServerStopped(bool wasHost);
    void OnTransportFailure();
    void OnSceneUnloaded(const SceneInfo& scene);
    Routine CheckRoom(std::string lobbyId);
    Ref<net::NetworkManager> manager_;  // the one whose events are registered
    bool checking_ = false;
};

}  // namespace boleia

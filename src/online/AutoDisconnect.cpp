// AutoDisconnect: every way out of an online game ends here in the menu.
#include "online/AutoDisconnect.h"

#include "core/GameNames.h"
#include "online/NimbusServices.h"
#include "platform/core/log.h"
#include "platform/net/network_manager.h"
#include "platform/net/network_object.h"

namespace boleia {

namespace {

void ShutdownNetwork() {
    if (net::NetworkManager* m = net::NetworkManager::Singleton()) m->Shutdown();
}

}  // namespace

void AutoDisconnect::Awake() {
    world().sceneUnloaded.Subscribe(this, [this](const SceneInfo& s) { OnSceneUnloaded(s); });
}

void AutoDisconnect::Start() {
    net::NetworkManager* m = net::NetworkManager::Singleton();
    // Without a manager nothing is registered, and the flag prevents a second set of
    // subscriptions.
    if (!m || registeredCallbacks) return;
    m->OnClientDisconnectCallback.Subscribe(this,
                                            [this](uint64_t id) { OnClientDisconnected(id); });
    m->OnServerStopped.Subscribe(this, [this](bool host) { OnServerStopped(host); });
    m->OnTransportFailure.Subscribe(this, [this] { OnTransportFailure(); });
    // OnDestroy unsubscribes from this same manager, whichever one is the singleton by then.
    manager_ = m;
    registeredCallbacks = true;
}

void AutoDisconnect::OnDestroy() {
    world().sceneUnloaded.Unsubscribe(this);
    if (!registeredCallbacks) return;
    if (net::NetworkManager* m = manager_.get()) {
        m->OnClientDisconnectCallback.Unsubscribe(this);
        m->OnServerStopped.Unsubscribe(this);
        m->OnTransportFailure.Unsubscribe(this);
    }
}

void AutoDisconnect::GoToMenu() {
    if (forcingReturn) return;
    // Set before the shutdown, so a network callback that leads back here returns at once and the
    // menu is loaded only once.
    forcingReturn = true;
    Log::Info("[MP] Retornando ao MENU...");
    ShutdownNetwork();
    world().LoadScene(menuSceneName);
}

Task<void> AutoDisconnect::HostCleanupNow() {
    ShutdownNetwork();
    // With no room id there is nothing to delete. If DeleteRoom returns false only the log line is
    // skipped, and the id and host flag are still cleared.
    if (!LobbyId.empty()) {
        const std::string id = LobbyId;
        if (co_await online::DeleteRoom(id)) Log::Info("[MP] Lobby deletado!");
    }
    LobbyId.clear();
    IsHost = false;
}

void AutoDisconnect::OnClientDisconnected(uint64_t clientId) {
    net::NetworkManager* m = manager_.get();
    // A client reacts only to losing the server, so another player leaving doesn't end its game.
    // The server ignores these events altogether.
    if (clientId != net::NetworkManager::ServerClientId || (m && m->IsServer())) return;
    Log::Info("[MP] Host caiu — cliente voltando ao menu!");
    GoToMenu();
}

void AutoDisconnect::OnTransportFailure() {
    Log::Info("[MP] Transport falhou — voltando ao menu!");
    GoToMenu();
}

void AutoDisconnect::OnServerStopped(bool) {
    Log::Info("[MP] Servidor parado — voltando ao menu!");
    if (IsHost) HostCleanupNow();  // its shutdown runs now, the deletion completes later
    GoToMenu();
}

void AutoDisconnect::OnSceneUnloaded(const SceneInfo& scene) {
    net::NetworkManager* m = net::NetworkManager::Singleton();
    // Only the host leaving the online scene closes the room; unloading another scene changes
    // nothing.
    if (!SceneNameEquals(scene.name, names::kOnlineScene) || !m || !m->IsHost()) return;
    Log::Info("[MP] Host saiu da cena ONLINE — limpando e voltando ao menu!");
    HostCleanupNow();
    GoToMenu();
}

void AutoDisconnect::Update() {
    if (forcingReturn) return;
    if (net::NetworkObject* truck = playerTruck.get())
        if (truck->IsOwner() && !truck->IsSpawned()) {
            Log::Info("[MP] Caminhão despawnou — voltando ao MENU!");
            GoToMenu();
            return;
        }
    net::NetworkManager* m = net::NetworkManager::Singleton();
    // A client that is still receiving the host's objects has no local client yet: it loads
    // the host's world first, then completes its join there.
    const bool joining = m && m->IsListening() && !m->IsConnectedClient();
    if (m && !m->IsHost() && !m->LocalClient() && !joining) {
        Log::Info("[MP] Cliente sem LocalClient — voltando ao menu!");
        GoToMenu();
        return;
    }
    // The host doesn't poll its own room, and without a room id there is nothing to ask about.
    if (IsHost || LobbyId.empty()) return;
    checkTimer += time().deltaTime;
    if (checkTimer < kRoomCheckSeconds) return;
    checkTimer = 0;
    // If a request outlasts the interval, checking_ is still set and this round is skipped, so two
    // checks never overlap.
    if (!checking_) StartRoutine(CheckRoom(LobbyId));
}

// The id is taken by value, so the coroutine keeps its own copy even if LobbyId is cleared while
// it waits.
Routine AutoDisconnect::CheckRoom(std::string lobbyId) {
    checking_ = true;
    std::string hostId;
    bool gone = false;
    try {
        services::client::Room room = co_await online::Services().GetRoom(lobbyId);
        hostId = room.hostId;
    } catch (...) {
        gone = true;  // deleted or unreachable: taken as gone
    }
    // Cleared after success and failure alike; otherwise Update would start no further checks.
    checking_ = false;
    // Another exit may have begun during the wait, and then this result no longer matters.
    if (forcingReturn) co_return;
    if (gone) {
        Log::Info("[MP] Lobby não existe mais — voltando ao menu!");
        GoToMenu();
    } else if (hostId.empty()) {
        Log::Info("[MP] Host sumiu do lobby — voltando ao menu!");
        GoToMenu();
    }
}

}  // namespace boleia

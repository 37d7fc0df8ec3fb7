// NimbusRelay: host, client and local test host starts of the room browser's world, the
// room's keep-alive and background check, and the cleanup when it goes.
#include "online/NimbusRelay.h"

#include <optional>
#include <stdexcept>

#include "core/GameNames.h"
#include "core/Prefs.h"
#include "online/AutoDisconnect.h"
#include "online/ErrorMessage.h"
#include "online/NimbusServices.h"
#include "online/SessionKeeper.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/net/network_manager.h"
#include "platform/net/network_object.h"  // AutoDisconnect.h reflects a Ref<NetworkObject>

namespace boleia {

using services::client::CreateRoomOptions;
using services::client::DataValue;
using services::client::Visibility;

namespace {

// Starts one of three network flows from the stored mode and takes the room down afterwards. The
// host flow signs in, allocates a relay, publishes its join code in a new room and starts hosting;
// the client flow joins the room, reads that code and connects through it. Both wait for services
// with DoneOrLate and Take, so an error or a timeout arrives as an exception and ends in FailTo.
// The AutoDisconnect watchers stay disabled from Start until the layer is up. Leave and OnDestroy
// read mode, lobby and hosting_ to choose between deleting the room, removing the player and
// making no request.
bool IsBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

net::NetworkManager& RunningManager() {
    net::NetworkManager* manager = net::NetworkManager::Singleton();
    // The transport is tested here too, so callers can use Transport() without a check. The
    // exception lands in the calling routine's catch and becomes the text shown to the player.
    if (!manager || !manager->Transport())
        throw std::runtime_error("não há gerenciador de rede com transporte nesta cena");
    return *manager;
}

// The browser in the menu has initialised the services; the world initialises them too when
// it was entered some other way (a repeated initialise completes at once), then signs in.
Task<void> EnsureSignedIn(World& world) {
    if (!online::Services().IsInitialized()) co_await online::InitializeServices(world);
    if (!online::IsSignedIn()) co_await online::SignInAnonymously();
}

void HideTaggedLoadingScreen() {
    if (World* world = World::Current())
        if (GameObject* loading = world->FindWithTag(names::kLoadingScreen))
            loading->SetActive(false);
}

void LoadMenu() {
    if (World* world = World::Current()) world->LoadScene(NimbusRelay::kMenuScene);
}

// The client's handlers belong to the process, not to a component: they stay on the network
// manager after the world is gone, and every JoinRelay adds them once more.
void AddClientHandlers(net::NetworkManager& manager) {
    // The address of this static is the subscription key. It differs from any component's address,
    // so the Unsubscribe(this) calls in OnDestroy leave these handlers in place; for the same
    // reason the lambdas capture nothing. Each call passes its own slot number: 0 the first time,
    // 1 the second.
    static const char owner = 0;
    static int added = 0;
    int slot = added++;
    manager.OnServerStopped.Subscribe(
        &owner,
        [](bool) {
            LoadMenu();
            Prefs().SetString(NimbusRelay::ERROR_KEY, NimbusRelay::kHostClosedUnexpectedly);
        },
        slot);
    manager.OnClientStopped.Subscribe(
        &owner, [](bool) { LoadMenu(); }, slot);
    manager.OnClientConnectedCallback.Subscribe(
        &owner, [](uint64_t) { HideTaggedLoadingScreen(); }, slot);
    // This handler and the server-stopped one write the same key, so the text that remains is that
    // of whichever ran last.
    manager.OnClientDisconnectCallback.Subscribe(
        &owner,
        [](uint64_t) { Prefs().SetString(NimbusRelay::ERROR_KEY, NimbusRelay::kHostClosed); },
        slot);
    manager.OnClientStarted.Subscribe(
        &owner, [] { HideTaggedLoadingScreen(); }, slot);
}

}  // namespace

// [SECTION] Start

void NimbusRelay::Awake() {
    net::NetworkManager* manager = net::NetworkManager::Singleton();
    enteredByNetwork_ = manager && manager->IsListening();
}

void NimbusRelay::Start() {
    // A client whose connection dropped while this world loaded must not become the host of a
    // room of its own: it goes to the menu with the other panels' players (AutoDisconnect).
    if (net::NetworkManager* manager = net::NetworkManager::Singleton();
        enteredByNetwork_ || (manager && manager->IsListening())) {
        Log::Info("[MP] Rede já iniciada por outro painel: NimbusRelay fica parado");
        return;
    }
    // From here on OnDestroy cleans up. The early return above leaves the flag false, so
    // destroying an idle instance does not shut down a layer that another panel started.
    started_ = true;
    // A missing key reads as 0, which hosts a new room.
    mode = Prefs().GetInt(MODE_KEY, 0);
    // Only the modes that start a layer hold the watchers, and each flow releases them itself. A
    // stored mode of 7 holds nothing and falls to the default case, which starts nothing.
    if (mode >= 0 && mode <= 2) HoldWatchers(true);
    std::string lobbyId = Prefs().GetString(ID_KEY, "");
    switch (mode) {
        case 0:
            CreateRelay(true, true);
            break;
        case 1:
            JoinRelay(lobbyId);
            break;
        case 2:
            CreateServerLocal();
            break;
        default:
            break;
    }
}

void NimbusRelay::HoldWatchers(bool held) {
    for (AutoDisconnect* watcher : world().FindObjectsOfType<AutoDisconnect>(true))
        watcher->SetEnabled(!held);
}

void NimbusRelay::OnApplicationFocus(bool focused) {
    // Only records the state; the routines poll it. LobbyHeartBeat ends at its next turn, while
    // Checker waits a further 10 s and looks again before leaving.
    isInBackground = !focused;
    Log::Info(std::string("Focus: ") + (focused ? "True" : "False"));
}

void NimbusRelay::DestroyThis() {
    Destroy(this);
}

bool NimbusRelay::heartbeatRunning() const {
    return world().IsRoutineRunning(heartbeat_);
}
bool NimbusRelay::checkerRunning() const {
    return world().IsRoutineRunning(checker_);
}

bool NimbusRelay::ActsAsHost() const {
    // hosting_ remembers a host started by this component, so the answer stays true during
    // teardown even if IsHost() no longer says so.
    return IsHost() || hosting_;
}

void NimbusRelay::ShowLoading(bool shown) {
    if (GameObject* loading = loadingScreen.get()) loading->SetActive(shown);
}

void NimbusRelay::FailTo(const char* text, const std::string& message) {
    Log::Error(message);
    // Stored before the scene load, so the text is already there when the menu's room browser
    // looks for it. The watchers stay held on this path because the world is being left anyway.
    Prefs().SetString(ERROR_KEY, std::string(text) + message);
    world().LoadScene(kMenuScene);
}

// [SECTION] Host

void NimbusRelay::CreateRelay(bool createLobby, bool willAppearloadingScreen) {
    StartRoutine(CreateRelayRoutine(createLobby, willAppearloadingScreen));
}

// Every failure, relay or lobby, stores the host's text and goes back to the menu, so the
// player is never left on the loading screen.
Routine NimbusRelay::CreateRelayRoutine(bool createLobby, bool willAppearloadingScreen) {
    // The catch block turns the exception into text while it is still current, and FailTo acts on
    // that text once the handler has ended.
    std::optional<std::string> failure;
    try {
        co_await EnsureSignedIn(world());
        ShowLoading(willAppearloadingScreen);
        // The same number sizes the relay allocation, the room and the player counter, so the
        // three agree. Without a stored value it is 5.
        int maxPlayers = Prefs().GetInt(LOBBY_MAX_PLAYERS_KEY, 5);
        auto allocating = online::Services().CreateAllocation(maxPlayers);
        // DoneOrLate resumes when the call is done or 15 s have passed. Take then returns the
        // result, rethrows the call's error or throws a timeout, so every such pair in these
        // routines has a bounded wait.
        co_await online::DoneOrLate(allocating);
        lobbyAll = std::make_shared<RelayAllocation>(online::Take(allocating));
        net::NetworkManager& manager = RunningManager();
        manager.Transport()->SetRelayServerData(
            net::MakeRelayServerData(*lobbyAll, connectionType));
        // Without a new room, only the allocation is renewed and the host started. The heartbeat
        // runs only if an earlier call left a room in lobby, and the background checker is not
        // started here.
        if (!createLobby) {
            if (lobby) heartbeat_ = StartRoutine(LobbyHeartBeat(lobby->id, kHeartbeatSeconds));
            hosting_ = manager.StartHost();
            if (!hosting_) throw std::runtime_error("o host não iniciou");
            HoldWatchers(false);
            co_return;
        }
        std::string name = Prefs().GetString(LOBBY_NAME_KEY, "Error.Name.null");
        auto coding = online::Services().GetJoinCode(lobbyAll->allocationIdHex);
        co_await online::DoneOrLate(coding);
        std::string code = online::Take(coding);
        CreateRoomOptions options;
        options.name = name;
        options.maxPlayers = maxPlayers;
        options.isPrivate = false;
        // JoinRelayRoutine reads this code from the room to reach the allocation, so it must be in
        // the data when the room is created. It is visible to members only, while the version is
        // public so that the room browser can compare builds before anyone joins.
        options.data[START_KEY] = DataValue{code, Visibility::Member};
        options.data[VERSION_KEY] = DataValue{Application::Version(), Visibility::Public};
        auto creating = online::Services().CreateRoom(options);
        co_await online::DoneOrLate(creating);
        lobby = std::make_shared<OnlineRoom>(online::Take(creating));
        // The counter shows players over this room's maximum, as in the other panels' rooms.
        if (SessionKeeper* keeper = SessionKeeper::Instance.get()) keeper->maxPlayers = maxPlayers;
        heartbeat_ = StartRoutine(LobbyHeartBeat(lobby->id, kHeartbeatSeconds));
        checker_ = StartRoutine(Checker());
        // Looked up again instead of keeping the earlier reference, because several awaits lie
        // between and the manager may have gone in the meantime.
        net::NetworkManager& host = RunningManager();
        hosting_ = host.StartHost();
        if (!hosting_) throw std::runtime_error("o host não iniciou");
        HoldWatchers(false);
        ShowLoading(false);
    } catch (...) {
        failure = online::ErrorMessage(std::current_exception());
    }
    if (failure) FailTo(kHostFailed, *failure);
}

// [SECTION] Client

void NimbusRelay::JoinRelay(std::string lobbyId) {
    StartRoutine(JoinRelayRoutine(std::move(lobbyId)));
}

// The id is taken by value: the routine is suspended and resumed after its caller has returned, so
// a reference to the caller's string would dangle.
Routine NimbusRelay::JoinRelayRoutine(std::string lobbyId) {
    std::optional<std::string> failure;
    ShowLoading(true);
    try {
        co_await EnsureSignedIn(world());
        Log::Info("joining lobby: " + lobbyId);
        auto joining = online::Services().JoinRoomById(lobbyId);
        co_await online::DoneOrLate(joining);
        lobby = std::make_shared<OnlineRoom>(online::Take(joining));
        Log::Info("Joined lobby");
        Log::Info("joining relay server: ");
        std::string code = lobby->Data(START_KEY);
        for (char c : code) Log::Info(std::string(1, c));
        auto relayJoining = online::Services().JoinAllocationByCode(code);
        co_await online::DoneOrLate(relayJoining);
        services::client::JoinAllocation join = online::Take(relayJoining);
        net::NetworkManager& manager = RunningManager();
        // The relay data must be on the transport before StartClient, which connects through it.
        manager.Transport()->SetRelayServerData(net::MakeRelayServerData(join, connectionType));
        bool started = manager.StartClient();
        AddClientHandlers(manager);
        // A started client is not yet connected, so the watchers are released only by the
        // connection itself. This handler captures the component and is therefore keyed by it,
        // which lets OnDestroy remove it.
        manager.OnClientConnectedCallback.Subscribe(this,
                                                    [this](uint64_t) { HoldWatchers(false); });
        Log::Info(std::string("Joined Relay Server?: ") + (started ? "True" : "False"));
        if (!started) throw std::runtime_error("o cliente não iniciou");
    } catch (...) {
        failure = online::ErrorMessage(std::current_exception());
    }
    if (failure) FailTo(kJoinFailed, *failure);
}

// [SECTION] Local test host

void NimbusRelay::CreateServerLocal() {
    // Takes the manager and transport from the tagged object instead of the singleton, and needs
    // both. No sign-in, room or allocation is involved, which is why Leave and OnDestroy skip the
    // services in mode 2.
    GameObject* network = world().FindWithTag(names::kMultiplayerObj);
    auto* transport = network ? network->GetComponent<net::NimbusTransport>() : nullptr;
    auto* manager = network ? network->GetComponent<net::NetworkManager>() : nullptr;
    if (!transport || !manager) {
        Log::Error("[MP] Objeto \"MultiplayerObj\" com transporte não encontrado");
        return;
    }
    transport->SetConnectionData("127.0.0.1", kLocalPort);
    // Both handlers are in place before StartHost, so a stop at any later point leads back to the
    // menu. They are keyed by this component and go with it.
    manager->OnServerStopped.Subscribe(this, [](bool) { LoadMenu(); });
    manager->OnClientStopped.Subscribe(this, [](bool) { LoadMenu(); });
    hosting_ = manager->StartHost();
    if (hosting_) HoldWatchers(false);
}

// [SECTION] Keep-alive and background check

Routine NimbusRelay::LobbyHeartBeat(std::string lobbyID, float waitTimeSeconds) {
    // Each turn first asks for the join code again, as a test that the services still answer for
    // this allocation, and sends the heartbeat only after a good answer. The 13 s pause comes on
    // top of that request: if each answer takes 2 s, heartbeats are about 15 s apart.
    for (;;) {
        if (isInBackground) co_return;  // for good: it does not resume in the foreground
        std::optional<std::string> failure;
        try {
            std::string allocationId = lobbyAll ? lobbyAll->allocationIdHex : std::string();
            auto asking = online::Services().GetJoinCode(allocationId);
            co_await online::DoneOrLate(asking);
            online::Take(asking);
        } catch (...) {
            failure = online::ErrorMessage(std::current_exception());
        }
        // A single failed or late answer ends the room: the text is stored first, because Leave
        // loads the menu for a host.
        if (failure) {
            Log::Error(*failure);
            Prefs().SetString(ERROR_KEY, std::string(kKeepAliveFailed) + *failure);
            Log::Info("Leaving");
            Leave();
            co_return;
        }
        Log::Info("Here");
        // Not awaited, and its error is dropped, so a lost heartbeat goes unnoticed here; failures
        // are detected by the join-code request above.
        online::Forget(online::Services().SendHeartbeat(lobbyID));
        co_await WaitRealtime{waitTimeSeconds};
    }
}

// Leaving takes two looks 10 s apart that both find the game in the background. If focus is lost
// 30 s after the start, Leave runs at about 40 s; a player who is back by then stays in the room.
Routine NimbusRelay::Checker() {
    co_await WaitSeconds{kBackgroundSeconds};
    for (;;) {
        if (isInBackground) {
            Log::Info("Waiting for 10 seconds;");
            co_await WaitSeconds{kBackgroundSeconds};
            if (isInBackground) {
                Log::Info("Leaving");
                Leave();
            }
        }
        // The tiny wait hands control back to the world on each pass; without a suspension here
        // the loop would never let a frame finish.
        co_await WaitSeconds{0.001f};
    }
}

// [SECTION] Leaving and cleanup

void NimbusRelay::Leave() {
    // Read first, because the network manager that IsHost() depends on is destroyed further down.
    bool host = ActsAsHost();
    if (mode != 2 && lobby && !IsBlank(lobby->id)) {
        // A host deletes the room for everyone, while a client takes only itself out. The removal
        // needs a signed-in player with an id.
        if (host) {
            online::Forget(online::DeleteRoom(lobby->id));
        } else if (online::IsSignedIn() && !IsBlank(online::PlayerId())) {
            online::Forget(online::Services().RemovePlayer(lobby->id, online::PlayerId()));
        }
    }
    if (net::NetworkManager* manager = net::NetworkManager::Singleton())
        Destroy(&manager->gameObject());
    if (host) world().LoadScene(kMenuScene);
}

namespace {

// The cleanup outlives the component: it holds only the world and what it copied.
Task<void> CleanUpRoom(World& world, Task<bool> request, bool host) {
    try {
        // The request is an empty task when there is no room to leave, and awaiting it is then
        // skipped. An error is only logged, so the shutdown and the return to the menu below still
        // happen.
        if (request.IsValid()) co_await request;
    } catch (...) {
        Log::Warning("Erro ao limpar a sala ao destruir: " +
                     online::ErrorMessage(std::current_exception()));
    }
    // The layer's manager sits on the menu's single network object, kept across scenes: it
    // is shut down rather than destroyed, so the menu finds it again.
    if (net::NetworkManager* manager = net::NetworkManager::Singleton())
        if (manager->IsListening()) manager->Shutdown();
    if (host) world.LoadScene(NimbusRelay::kMenuScene);
}

Task<bool> RemoveSelf(std::string roomId) {
    // The id is copied because PlayerId() returns a reference into the services client, which may
    // change while the call is suspended. The true result only gives this task the same type as
    // DeleteRoom, so OnDestroy can hold either one. An error here propagates to CleanUpRoom's log,
    // whereas DeleteRoom reports failure as false.
    std::string playerId = online::PlayerId();
    Task<void> removing = online::Services().RemovePlayer(roomId, playerId);
    co_await removing;
    co_return true;
}

}  // namespace

void NimbusRelay::OnDestroy() {
    // Done even for an instance that stayed idle. The handlers keyed by this component must go
    // before it does, since one of them calls back into it.
    if (auto* manager = net::NetworkManager::Singleton()) {
        manager->OnServerStopped.Unsubscribe(this);
        manager->OnClientStopped.Unsubscribe(this);
        manager->OnClientConnectedCallback.Unsubscribe(this);
    }
    if (!started_) return;
    bool host = ActsAsHost();
    Task<bool> request;
    if (mode != 2 && lobby && !IsBlank(lobby->id)) {
        if (host)
            request = online::DeleteRoom(lobby->id);  // counted, so a quitting game lets it finish
        else if (online::IsSignedIn() && !IsBlank(online::PlayerId()))
            request = RemoveSelf(lobby->id);
    }
    // Everything the cleanup needs is worked out beforehand and handed over, since the component's
    // members are gone by the time the request completes.
    CleanUpRoom(world(), std::move(request), host);
}

}  // namespace boleia

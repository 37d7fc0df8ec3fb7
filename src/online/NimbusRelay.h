// NimbusRelay: the room browser's world start. It reads the choice the browser stored ("Mode",
// "ID", "LobbyName", "LobbyMaxPlayers") and hosts a new room with a relay allocation, joins a
// room and its allocation as a client, or starts a local test host; it keeps a hosted room
// alive, leaves after 10 s in the background, and cleans the room up when it goes.
//
// The world it lives in is also entered by the other room panels with the network layer
// already running (or running when the world was built, and dropped since): then it stays idle
// (mode -1) and cleans nothing up. When it does start the layer, it holds the world's
// AutoDisconnect back until the layer runs: that watcher sends a player whose layer runs neither as
// host nor as client to the menu at once.
#pragma once

#include <memory>
#include <string>

#include "online/OnlineRoom.h"
#include "platform/net/network_behaviour.h"

namespace boleia {

class NimbusRelay : public net::NetworkBehaviour {
public:
    // Store keys of the hand-off and the failure text.
    static constexpr const char* MODE_KEY = "Mode";
    static constexpr const char* ID_KEY = "ID";
    static constexpr const char* LOBBY_NAME_KEY = "LobbyName";
    static constexpr const char* LOBBY_MAX_PLAYERS_KEY = "LobbyMaxPlayers";
    static constexpr const char* ERROR_KEY = "error";
    static constexpr const char* START_KEY = "START_KEY";
    static constexpr const char* VERSION_KEY = "VERSION";
    static constexpr float kHeartbeatSeconds = 13;
    static constexpr float kBackgroundSeconds = 10;
    static constexpr int kMenuScene = 1;  // build-list position of the menu
    static constexpr uint16_t kLocalPort = 27015;

    Ref<GameObject> loadingScreen;
    std::shared_ptr<OnlineRoom> lobby;          // the room created or joined
    std::shared_ptr<RelayAllocation> lobbyAll;  // the host's allocation
    int mode = -1;                              // 0 host, 1 client, 2 local test host
    bool isInBackground = false;
    std::string connectionType = "dtls";  // the relay endpoint: "dtls" or "udp"

    void Awake() override;
    void Start() override;
    void OnApplicationFocus(bool focused) override;
    void OnDestroy() override;

    void CreateRelay(bool createLobby, bool willAppearloadingScreen);
    void JoinRelay(std::string lobbyId);
    void CreateServerLocal();
    void DestroyThis();  // bound in the scene

    bool heartbeatRunning() const;
    bool checkerRunning() const;

    BOLEIA_FIELDS(NimbusRelay, MODE_KEY, ID_KEY, LOBBY_NAME_KEY, LOBBY_MAX_PLAYERS_KEY, ERROR_KEY,
                  START_KEY, VERSION_KEY, loadingScreen, lobby, lobbyAll, mode, isInBackground,
                  connectionType, IsHost(), heartbeatRunning(), checkerRunning())

    // The texts stored under "error".
    static constexpr const char* kHostFailed =
        "Não foi possivel estabelecer uma conexão com o servidor, por favor cheque sua conexão a "
        "internet. \nError message: ";
    static constexpr const char* kJoinFailed =
        "Não foi possivel se conectar, Talvez o Host tenha fechado o servidor ou o servidor está "
        "cheio. \nError message: ";
    static constexpr const char* kKeepAliveFailed =
        "Não foi possivel continuar uma conexão com o servidor, cheque se a sua conexão a internet "
        "é estavel. Se o problema persistir reinicie o jogo. \nMensagem de Erro: ";
    static constexpr const char* kHostClosedUnexpectedly =
        "O Host fechou o servidor inesperadamente";
    static constexpr const char* kHostClosed = "O Host fechou o servidor.";

private:
    Routine CreateRelayRoutine(bool createLobby, bool willAppearloadingScreen);
    Routine JoinRelayRoutine(std::string lobbyId);
    Routine LobbyHeartBeat(std::string lobbyID, float waitTimeSeconds);
    Routine Checker();
    void Leave();
    bool ActsAsHost() const;
    void ShowLoading(bool shown);
    void FailTo(const char* text, const std::string& message);
    void HoldWatchers(bool held);

    bool started_ = false;  // a flow was chosen: cleanup applies
    // The layer ran when the world was built: another panel's networked scene load brought the
    // player here, even if the connection dropped before the first frame.
    bool enteredByNetwork_ = false;
    bool hosting_ = false;  // this process started hosting here
    RoutineHandle heartbeat_, checker_;
};

}  // namespace boleia

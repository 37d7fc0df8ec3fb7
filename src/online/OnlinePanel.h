// OnlinePanel: the room panel with join by name. It refreshes its list by itself every 2 s,
// lists only rooms with a free place and a join code, lets the host hide a room from the
// list, and lets a player join a room by typing its exact name. Clients become members of the
// room before they join its relay allocation (plain relay, no encryption); the room name is
// the code players pass on.
#pragma once

#include <memory>
#include <string>

#include "online/OnlineRoom.h"
#include "platform/ui/ui.h"

namespace boleia {

class OnlinePanel : public Behaviour {
public:
    static constexpr int kMinPlayers = 2;
    static constexpr int kMaxPlayers = 12;
    static constexpr int kJoinCodeReads = 10;            // reads of the room before giving up
    static constexpr float kJoinCodeReadSeconds = 0.5f;  // between two reads
    static constexpr const char* kOnlineScene = "ONLINE";
    static constexpr const char* JOIN_CODE_KEY = "joinCode";
    static constexpr const char* HIDDEN_KEY = "hidden";

    // Create dialog.
    Ref<GameObject> createPanel;
    Ref<InputField> inputRoomName;
    Ref<Slider> sliderMaxPlayers;
    Ref<Text> txtMaxPlayers;
    Ref<Toggle> togglePrivate;  // on = listed, off = hidden from this panel's list
    Ref<Button> btnOpenCreate;
    Ref<Button> btnConfirmCreate;
    Ref<Button> btnCancelCreate;
    // Join by name.
    Ref<InputField> inputJoinName;
    Ref<Button> btnJoinByName;
    // Room list: rows with the children "TxtNomeSala" (text) and "BtnConnect" (button).
    Ref<Transform> content;
    Prefab roomItemTemplate;
    float refreshInterval = 2;
    float timer = 0;
    // Progress overlay; the text may be missing.
    Ref<GameObject> loadingPanel;
    Ref<Text> loadingText;
    bool initialized = false;
    std::shared_ptr<OnlineRoom> currentLobby;  // the room created here, as last read
    int joinCodeReads = 0;  // reads of the room the last join made while waiting for its code

    void Start() override;
    void Update() override;

    // Initialise the services, sign in when needed, then set `initialized`. Errors pass on.
    Task<void> InitServices();
    void RefreshList();
    void CreateLobbyRoom();
    void JoinByName();
    void JoinLobbyAndRelay(const OnlineRoom& room);
    void SetupRelayHost(const services::client::Allocation& allocation);
    void SetupRelayClient(const services::client::JoinAllocation& allocation);
    void UpdateLoading(const std::string& msg);
    void OpenCreate();    // btnOpenCreate
    void CancelCreate();  // btnCancelCreate

    // The slider's value as the room's maximum: nearest whole number, halves to even.
    static int MaxPlayersFrom(float sliderValue);
    // Whether the list shows a room: not hidden, with members, a free place and a join code.
    static bool IsListed(const OnlineRoom& room);
    // The row's text: "name (members/maximum)".
    static std::string RowText(const OnlineRoom& room);

    BOLEIA_FIELDS(OnlinePanel, createPanel, inputRoomName, sliderMaxPlayers, txtMaxPlayers,
                  togglePrivate, btnOpenCreate, btnConfirmCreate, btnCancelCreate, inputJoinName,
                  btnJoinByName, content, roomItemTemplate, refreshInterval, timer, loadingPanel,
                  loadingText, initialized, currentLobby, joinCodeReads, kMinPlayers, kMaxPlayers)

private:
    Routine StartUp();
    Routine RefreshListRoutine();
    Routine CreateLobbyRoomRoutine();
    Routine JoinByNameRoutine();
    Routine JoinRoutine(OnlineRoom room);
    void ShowLoading(const std::string& msg);
    void HideLoading();
    void ShowMaxPlayers(float value);
};

}  // namespace boleia

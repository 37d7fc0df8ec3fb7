// MenuRelay: the menu's main room panel ("Salas"). Lists up to 25 ready rooms of this build,
// creates a room with a relay allocation and hosts it, and joins a room from the list or by a
// typed relay join code. Joining by this panel never makes the client a member of the room:
// the room's "players" value is what shows the real head count.
#pragma once

#include <string>

#include "platform/core/task.h"
#include "platform/ui/ui.h"

namespace boleia {

namespace services::client {
struct Allocation;
struct JoinAllocation;
}  // namespace services::client

class MenuRelay : public Behaviour {
public:
    static constexpr int kMaxRoomsListed = 25;

    Ref<GameObject> content;  // container of the room rows
    Prefab modeloSala;        // row: "TxtNome" (text), "TxtPlayers" (text), "BtnEntrar" (button)

    Ref<Button> btnAtualizar;
    float refreshCooldown = 2;  // seconds
    bool refreshing = false;

    Ref<InputField> inputNomeSala;
    Ref<Toggle> toggleVisivel;  // on: listed room; off: private room, reached by code only
    Ref<Button> btnCriar;

    int maxPlayers = 8;
    int minPlayers = 1;
    int maxPlayersLimit = 32;
    Ref<Button> btnPlusPlayers, btnMinusPlayers;
    Ref<Text> txtMaxPlayers;

    Ref<InputField> inputCodigo;
    Ref<Button> btnEntrarCodigo;

    std::string cenaOnline = "ONLINE";  // the world the host loads

    Ref<GameObject> loadingPanel;  // either may be missing
    Ref<Text> loadingText;

    // The application's version string; rooms of other versions are not listed.
    static std::string GAME_VERSION();

    // [SECTION] Operations (bound to the panel's buttons once the services run)
    void CriarLobby();
    void RefreshClick();
    void ListarLobbies();
    void EntrarNaSala(const std::string& joinCode);
    void EntrarPorCodigo();
    void ChangeMaxPlayers(int delta);
    void UpdateMaxPlayersUI();
    void SetLoading(const std::string& msg);
    void HideLoading();
    Task<void> ResetarNetworkManager();
    static void SetupHost(const services::client::Allocation& allocation);
    static void SetupClient(const services::client::JoinAllocation& allocation);
    void OnClientConnected(uint64_t id);
    void OnClientRejected(uint64_t id);
    void VoltarMenu();

    // True once the start-up sequence succeeded and the buttons are bound.
    bool started() const { return started_; }

    // Starts the services the first time the panel is shown, and again if it was closed
    // before they answered; work cut short by closing the panel leaves it usable.
    void OnEnable() override;

    BOLEIA_FIELDS(MenuRelay, content, modeloSala, btnAtualizar, refreshCooldown, refreshing,
                  inputNomeSala, toggleVisivel, btnCriar, maxPlayers, minPlayers, maxPlayersLimit,
                  btnPlusPlayers, btnMinusPlayers, txtMaxPlayers, inputCodigo, btnEntrarCodigo,
                  cenaOnline, loadingPanel, loadingText, GAME_VERSION(), kMaxRoomsListed)

private:
    Routine StartUp();
    Routine Refresh();
    Routine Listing();
    Routine Create();
    Routine JoinFromList(std::string joinCode);
    Routine JoinByCode(std::string code);
    Routine ShowErrorThenMenu(std::string text);
    void ListenToClient();
    bool started_ = false;
};

// [SECTION] What the panel makes of typed text
namespace online {

// The room name as typed: blanks trimmed and inner runs of blanks made one, cut to the lobby's
// 64 bytes at a character boundary. "" when nothing is left.
std::string NormalizeRoomName(const std::string& typed);
// "Sala_" and a number from 1000 to 9998.
std::string DefaultRoomName(int number);
// A typed join code: blanks and dashes dropped, upper case. *valid tells whether it can be a
// relay join code (6 characters of the relay's alphabet, which has no 0/O or 1/I/L).
std::string NormalizeJoinCode(const std::string& typed, bool* valid);
// The head count a room row shows: the member count, or "players" when present (0 when that
// does not read as an integer).
int RoomPlayerCount(int memberCount, const std::string* playersValue);

}  // namespace online

}  // namespace boleia

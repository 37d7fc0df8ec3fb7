// MenuRelay: the "Salas" room panel — listing, creating and hosting, joining by row or code.
#include "online/MenuRelay.h"

#include <cctype>

#include "online/LobbyHeartbeat.h"
#include "online/NimbusServices.h"
#include "online/SessionKeeper.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/net/network_manager.h"

namespace boleia {

using services::ServicesException;
using namespace services::client;

namespace {

// Looks the manager up afresh on each call and may return null. The routines below suspend between
// steps, so they ask again after a wait instead of keeping an old pointer.
net::NetworkManager* Manager() {
    return net::NetworkManager::Singleton();
}

// Shuts the layer down and reloads the menu; usable after the panel itself is gone.
void LeaveToMenu(World& world) {
    // The session is shut down before the scene changes, so the menu does not start with the old
    // connection still up; without a manager only the scene is loaded.
    if (net::NetworkManager* m = Manager()) m->Shutdown();
    world.LoadScene("MENU");
}

// Works only inside a catch block: elsewhere std::current_exception() is null and there is no
// error to describe.
std::string CurrentError() {
    return online::ErrorText(std::current_exception());
}

// The handlers of a join outlive the panel: they are added on every attempt and never removed.
const char kJoinHandlers = 0;
// Raised before each subscription, so every handler gets a slot of its own: the first join attempt
// takes 1 and 2, the second 3 and 4.
int gJoinHandlerSlot = 0;

// The world's own routine (no behaviour owns it: the panel may go with its scene), so a game
// that quits during the wait frees it.
Routine BackToMenuAfterRejection(Ref<MenuRelay> panel, World* world) {
    co_await WaitRealtime{2};
    // The reference is resolved again after the wait, since the panel may have been destroyed in
    // those two seconds; the return to the menu happens either way.
    if (MenuRelay* p = panel.get()) p->HideLoading();
    LeaveToMenu(*world);
}

void Rejected(Ref<MenuRelay> panel, World& world) {
    if (MenuRelay* p = panel.get()) p->SetLoading("Erro ao conectar");
    Log::Warning("Falha ao entrar!");
    world.StartRoutine(nullptr, BackToMenuAfterRejection(panel, &world));
}

}  // namespace

// Create publishes this string with the room and Listing compares it for exact equality, so both
// sides must keep using the same source.
std::string MenuRelay::GAME_VERSION() {
    return Application::Version();
}

// [SECTION] Start-up
void MenuRelay::OnEnable() {
    if (!started_) {
        StartRoutine(StartUp());
        return;
    }
    // Closing the panel can cut Refresh short during its cooldown, which would leave the flag set
    // and the button disabled for good; both are put back here, along with the overlay.
    refreshing = false;
    if (Button* b = btnAtualizar.get()) b->interactable = true;
    HideLoading();
}

Routine MenuRelay::StartUp() {
    // From the next frame: a panel opened and closed within one frame asks the services nothing.
    co_await NextFrame{};
    Task<void> start = online::StartServices(world());
    // The pattern of every service call here: DoneOrLate waits for the task to finish or run late,
    // then Take hands over the result or throws, so that failures reach the surrounding catch.
    co_await online::DoneOrLate(start);
    try {
        online::Take(start);
    } catch (...) {
        // The panel stays inert; the player still has the way back.
        Log::Error("[MP] Serviços online não iniciaram: " + CurrentError());
        // started_ stays false on this path, so showing the panel again makes OnEnable run the
        // whole start-up once more.
        if (Text* t = loadingText.get()) t->text = "Serviços online indisponíveis";
        co_return;
    }
    // Reopening the panel can start a second StartUp; if another one finished during the wait,
    // binding again would subscribe the buttons twice.
    if (started_) co_return;
    auto bind = [this](Ref<Button>& button, auto operation) {
        if (Button* b = button.get()) b->onClick.Subscribe(this, operation);
    };
    bind(btnCriar, [this] { CriarLobby(); });
    bind(btnAtualizar, [this] { RefreshClick(); });
    bind(btnEntrarCodigo, [this] { EntrarPorCodigo(); });
    bind(btnPlusPlayers, [this] { ChangeMaxPlayers(+1); });
    bind(btnMinusPlayers, [this] { ChangeMaxPlayers(-1); });
    UpdateMaxPlayersUI();
    HideLoading();
    // Set last, with no suspension since the check above, so a true value means that the buttons
    // are already bound.
    started_ = true;
}

// [SECTION] Maximum players
void MenuRelay::ChangeMaxPlayers(int delta) {
    // The step is applied first and then clamped to minPlayers..maxPlayersLimit: with the
    // defaults, 32 + 1 gives 33 and falls back to 32, and 1 - 1 gives 0 and returns to 1.
    maxPlayers += delta;
    if (maxPlayers < minPlayers)
        maxPlayers = minPlayers;
    else if (maxPlayers > maxPlayersLimit)
        maxPlayers = maxPlayersLimit;
    UpdateMaxPlayersUI();
}

void MenuRelay::UpdateMaxPlayersUI() {
    if (Text* t = txtMaxPlayers.get()) t->text = std::to_string(maxPlayers);
}

// [SECTION] Overlay
void MenuRelay::SetLoading(const std::string& msg) {
    if (GameObject* panel = loadingPanel.get()) panel->SetActive(true);
    if (Text* t = loadingText.get()) t->text = msg;
}

void MenuRelay::HideLoading() {
    if (GameObject* panel = loadingPanel.get()) panel->SetActive(false);
}

// [SECTION] Listing
void MenuRelay::RefreshClick() {
    if (refreshing) return;
    StartRoutine(Refresh());
}

// The listing runs as a separate routine, so the cooldown counts from the click and not from the
// answer; with a slow service the button can come back before the rows do.
Routine MenuRelay::Refresh() {
    refreshing = true;
    if (Button* b = btnAtualizar.get()) b->interactable = false;
    ListarLobbies();
    co_await WaitRealtime{refreshCooldown};
    if (Button* b = btnAtualizar.get()) b->interactable = true;
    refreshing = false;
}

void MenuRelay::ListarLobbies() {
    StartRoutine(Listing());
}

Routine MenuRelay::Listing() {
    // Old rows go before the query is sent, so a failed query leaves an empty list rather than
    // stale rooms. Counting down keeps the remaining indexes valid if a child leaves the list at
    // once.
    if (GameObject* c = content.get())
        for (int i = c->transform().childCount() - 1; i >= 0; --i)
            Destroy(&c->transform().GetChild(i)->gameObject());
    RoomQuery query;
    query.count = kMaxRoomsListed;
    Task<RoomQueryResult> call = online::Services().QueryRooms(query);
    co_await online::DoneOrLate(call);
    RoomQueryResult result;
    try {
        result = online::Take(call);
    } catch (...) {
        Log::Error("Erro ao listar: " + CurrentError());
        co_return;
    }
    const std::string version = GAME_VERSION();
    for (const Room& room : result.results) {
        auto ready = room.data.find("ready");
        auto code = room.data.find("joinCode");
        auto ver = room.data.find("version");
        // A room needs all three values, "ready" equal to "1" and this build's version. Each end()
        // test comes before its value is read, so the order matters. Create publishes "ready" as
        // "0", which keeps a new room out of the list until that value changes.
        if (room.data.empty() || ready == room.data.end() || ready->second.value != "1" ||
            code == room.data.end() || ver == room.data.end() || ver->second.value != version)
            continue;
        // Fetched again for each row because the container may have gone while the query was
        // running.
        GameObject* c = content.get();
        if (!c) co_return;
        GameObject* row = world().Instantiate(modeloSala, &c->transform());
        auto players = room.data.find("players");
        // People who join through the relay are not room members, so "players" wins when present:
        // one member, "players" of "3" and a maximum of 8 show "3/8"; without that value the row
        // shows "1/8".
        const int count =
            online::RoomPlayerCount(int(room.members.size()),
                                    players == room.data.end() ? nullptr : &players->second.value);
        if (Transform* t = row->transform().Find("TxtNome"))
            if (auto* text = t->gameObject().GetComponent<Text>()) text->text = room.name;
        if (Transform* t = row->transform().Find("TxtPlayers"))
            if (auto* text = t->gameObject().GetComponent<Text>())
                text->text = std::to_string(count) + "/" + std::to_string(room.maxPlayers);
        // The click handler holds its own copy of the join code, because the query result is gone
        // once this routine ends.
        if (Transform* t = row->transform().Find("BtnEntrar"))
            if (auto* button = t->gameObject().GetComponent<Button>())
                BindClick(button, this, [joinCode = code->second.value](MenuRelay& m) {
                    m.EntrarNaSala(joinCode);
                });
    }
}

// [SECTION] Create and host
void MenuRelay::CriarLobby() {
    StartRoutine(Create());
}

// Runs in a fixed order: room, allocation, join code, published data, host, scene. Each step needs
// the result of an earlier one, and an exception from any of them skips the rest. Unlike a failed
// join, a failure leaves the player on this panel.
Routine MenuRelay::Create() {
    SetLoading("Criando Lobby…");
    try {
        // A missing field counts as empty text. Empty or blank input gets a generated name, such
        // as "Sala_4821" for the number 4821.
        std::string name =
            online::NormalizeRoomName(inputNomeSala ? inputNomeSala->text() : std::string());
        if (name.empty()) name = online::DefaultRoomName(world().random().Range(1000, 9999));
        CreateRoomOptions options;
        options.name = name;
        options.maxPlayers = maxPlayers;
        // Without a toggle the room is public; only a toggle that exists and is off makes it
        // private.
        options.isPrivate = toggleVisivel && !toggleVisivel->isOn;
        Task<Room> create = online::Services().CreateRoom(options);
        co_await online::DoneOrLate(create);
        const Room room = online::Take(create);
        // Stored as soon as the room exists, since LobbyHeartbeat uses this id both for its
        // heartbeats and for the deletion.
        LobbyHeartbeat::lobbyId = room.id;

        SetLoading("Alocando…");
        Task<Allocation> allocate = online::Services().CreateAllocation(maxPlayers);
        co_await online::DoneOrLate(allocate);
        const Allocation allocation = online::Take(allocate);

        SetLoading("Gerando JoinCode…");
        Task<std::string> codeCall = online::Services().GetJoinCode(allocation.allocationIdHex);
        co_await online::DoneOrLate(codeCall);
        const std::string code = online::Take(codeCall);

        SetLoading("Publicando JoinCode no Lobby…");
        RoomDataUpdate data;
        data["joinCode"] = DataValue{code, Visibility::Public};
        data["version"] = DataValue{GAME_VERSION(), Visibility::Public};
        data["ready"] = DataValue{"0", Visibility::Public};
        Task<Room> publish = online::Services().UpdateRoomData(room.id, std::move(data));
        co_await online::DoneOrLate(publish);
        // The returned room is not needed; Take is called so that a failed update throws here,
        // before the host starts.
        online::Take(publish);
        if (SessionKeeper* keeper = SessionKeeper::Instance.get()) {
            keeper->joinCode = code;
            keeper->maxPlayers = maxPlayers;
        }

        SetLoading("Inicializando Host…");
        net::NetworkManager* m = Manager();
        if (!m) throw std::runtime_error("NetworkManager não encontrado");
        // The transport must have its relay data before StartHost. SetupHost reports problems by
        // throwing, so there is no result to check.
        SetupHost(allocation);
        if (!m->StartHost()) throw std::runtime_error("o host não iniciou");

        SetLoading("Carregando cena…");
        // Goes through the network layer's scene manager rather than world(), and therefore only
        // after the host has started.
        if (!m->SceneManager().LoadScene(cenaOnline))
            throw std::runtime_error("cena " + cenaOnline + " não carregou");
    } catch (...) {
        Log::Error("Erro ao criar lobby: " + CurrentError());
        HideLoading();
    }
}

void MenuRelay::SetupHost(const Allocation& allocation) {
    net::NetworkManager* m = Manager();
    net::NimbusTransport* transport = m ? m->Transport() : nullptr;
    if (!transport) throw std::runtime_error("NimbusTransport não encontrado");
    net::RelayServerData data = net::MakeRelayServerData(allocation, "udp");
    if (data.address.empty()) throw std::runtime_error("a alocação não tem servidor udp");
    // The one difference from SetupClient, which keeps the host connection data that
    // MakeRelayServerData filled in from the join allocation.
    data.hostConnectionData.clear();
    data.isSecure = false;
    transport->SetRelayServerData(data);
}

void MenuRelay::SetupClient(const JoinAllocation& allocation) {
    net::NetworkManager* m = Manager();
    net::NimbusTransport* transport = m ? m->Transport() : nullptr;
    if (!transport) throw std::runtime_error("NimbusTransport não encontrado");
    net::RelayServerData data = net::MakeRelayServerData(allocation, "udp");
    if (data.address.empty()) throw std::runtime_error("a alocação não tem servidor udp");
    data.isSecure = false;
    transport->SetRelayServerData(data);
}

// [SECTION] Join
Task<void> MenuRelay::ResetarNetworkManager() {
    net::NetworkManager* m = Manager();
    if (!m) co_return;
    World& w = world();
    m->Shutdown();
    co_await w.Delay(0.3f, true);
    // The manager is looked up again after the delay. The transport is then pointed at the
    // loopback address and port 0 until SetupClient supplies the relay data.
    if (net::NetworkManager* again = Manager())
        if (net::NimbusTransport* transport = again->Transport())
            transport->SetConnectionData("127.0.0.1", 0);
}

void MenuRelay::EntrarNaSala(const std::string& joinCode) {
    StartRoutine(JoinFromList(joinCode));
}

// Takes the code by value: a coroutine keeps its parameters across suspensions, while the caller's
// string may be destroyed together with its row.
Routine MenuRelay::JoinFromList(std::string joinCode) {
    SetLoading("Entrando na sala…");
    bool failed = false;
    try {
        Task<void> reset = ResetarNetworkManager();
        co_await online::DoneOrLate(reset);
        online::Take(reset);
        SetLoading("Solicitando JoinAllocation…");
        Task<JoinAllocation> join = online::Services().JoinAllocationByCode(joinCode);
        co_await online::DoneOrLate(join);
        const JoinAllocation allocation = online::Take(join);
        if (SessionKeeper* keeper = SessionKeeper::Instance.get()) {
            keeper->joinCode = joinCode;
            keeper->maxPlayers = maxPlayers;
        }
        SetLoading("Conectando ao Host…");
        SetupClient(allocation);
        net::NetworkManager* m = Manager();
        if (!m || !m->StartClient()) throw std::runtime_error("o cliente não iniciou");
        ListenToClient();
    } catch (...) {
        Log::Warning("Sala não existe / lotada: " + CurrentError());
        failed = true;
    }
    // The flag carries the failure out of the handler, because C++ does not allow co_await inside
    // a catch block.
    if (failed) co_await ShowErrorThenMenu("Erro: Sala inexistente ou lotada");
}

void MenuRelay::EntrarPorCodigo() {
    bool valid = false;
    std::string code =
        online::NormalizeJoinCode(inputCodigo ? inputCodigo->text() : std::string(), &valid);
    // Only input that is empty after clean-up is ignored. A malformed code goes on to JoinByCode,
    // so the player sees an error, which is why `valid` is not tested here.
    if (code.empty()) return;
    StartRoutine(JoinByCode(code));
}

Routine MenuRelay::JoinByCode(std::string code) {
    SetLoading("Buscando sala…");
    bool failed = false;
    try {
        Task<void> reset = ResetarNetworkManager();
        co_await online::DoneOrLate(reset);
        online::Take(reset);
        bool valid = false;
        // Normalizing an already normalized code changes nothing, so this call serves just for the
        // validity flag; a bad code fails without asking the services.
        online::NormalizeJoinCode(code, &valid);
        if (!valid)
            throw ServicesException("invalid_argument", 0, "não é um código de sala: " + code);
        Task<JoinAllocation> join = online::Services().JoinAllocationByCode(code);
        co_await online::DoneOrLate(join);
        const JoinAllocation allocation = online::Take(join);
        if (SessionKeeper* keeper = SessionKeeper::Instance.get()) keeper->joinCode = code;
        SetLoading("Conectando ao Host…");
        SetupClient(allocation);
        net::NetworkManager* m = Manager();
        if (!m || !m->StartClient()) throw std::runtime_error("o cliente não iniciou");
        ListenToClient();
    } catch (...) {
        Log::Warning("Código inválido: " + CurrentError());
        failed = true;
    }
    if (failed) co_await ShowErrorThenMenu("Erro: Código inválido");
}

Routine MenuRelay::ShowErrorThenMenu(std::string text) {
    SetLoading(text);
    co_await WaitRealtime{2};
    HideLoading();
    VoltarMenu();
}

void MenuRelay::ListenToClient() {
    net::NetworkManager* m = Manager();
    if (!m) return;
    // The handlers capture a Ref, not `this`, so one that fires after the panel is gone finds null
    // instead of a dangling pointer.
    Ref<MenuRelay> self(this);
    World* w = &world();
    m->OnClientConnectedCallback.Subscribe(
        &kJoinHandlers,
        [self](uint64_t id) {
            if (MenuRelay* p = self.get()) p->OnClientConnected(id);
        },
        ++gJoinHandlerSlot);
    // Calls Rejected directly and not through OnClientRejected, so the menu is loaded even when no
    // panel is left to call it on.
    m->OnClientDisconnectCallback.Subscribe(
        &kJoinHandlers, [self, w](uint64_t) { Rejected(self, *w); }, ++gJoinHandlerSlot);
}

void MenuRelay::OnClientConnected(uint64_t) {
    HideLoading();
}

void MenuRelay::OnClientRejected(uint64_t) {
    Rejected(Ref<MenuRelay>(this), world());
}

void MenuRelay::VoltarMenu() {
    LeaveToMenu(world());
}

// [SECTION] Typed text
namespace online {

namespace {

// A fixed ASCII set, independent of the locale. Bytes of multi-byte UTF-8 characters never match,
// so a non-breaking space counts as text.
bool IsBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

std::string NormalizeRoomName(const std::string& typed) {
    constexpr size_t kMaxBytes = 64;
    std::string out;
    bool blank = false;
    for (unsigned char c : typed) {
        if (IsBlank(c)) {
            // A blank is only remembered, and written when another character follows. Leading
            // blanks are dropped because `out` is still empty, and trailing ones are never
            // written: "  My   Room " becomes "My Room".
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += char(c);
    }
    if (out.size() > kMaxBytes) {
        // Steps back while the first byte to be dropped is a UTF-8 continuation byte. With 63
        // ASCII bytes and then a two-byte "ã", byte 64 is a continuation, so the cut moves to 63
        // and the whole character goes.
        size_t cut = kMaxBytes;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
        while (!out.empty() && out.back() == ' ') out.pop_back();
    }
    return out;
}

std::string DefaultRoomName(int number) {
    return "Sala_" + std::to_string(number);
}

// The cleaned text is returned even when it is invalid: " ab-c2 3d" gives "ABC23D" and true,
// "abc10d" gives "ABC10D" and false. `valid` may be null.
std::string NormalizeJoinCode(const std::string& typed, bool* valid) {
    static const std::string kAlphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
    std::string code;
    for (unsigned char c : typed)
        if (!IsBlank(c) && c != '-') code += char(std::toupper(c));
    if (valid) *valid = code.size() == 6 && code.find_first_not_of(kAlphabet) == std::string::npos;
    return code;
}

int RoomPlayerCount(int memberCount, const std::string* playersValue) {
    if (!playersValue) return memberCount;
    const std::string& v = *playersValue;
    // Skips one leading sign, so "+5" reads as 5 and "-3" as -3; an empty string or a lone sign
    // gives 0 on the next line.
    size_t i = (!v.empty() && (v[0] == '-' || v[0] == '+')) ? 1 : 0;
    if (i == v.size() || v.size() - i > 9) return 0;  // 9 digits always fit an int
    for (size_t k = i; k < v.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(v[k]))) return 0;
    // Cannot throw: the checks above leave an optional sign and one to nine digits, at most
    // 999999999 in size. Ten digits have already returned 0.
    return std::stoi(v);
}

}  // namespace online

}  // namespace boleia

// OnlinePanel: start-up, the periodic list, create, join by name and the join itself.
#include "online/OnlinePanel.h"

#include <cmath>
#include <optional>
#include <stdexcept>

#include "flow/PlayerNameMenu.h"
#include "online/AutoDisconnect.h"
#include "online/ErrorMessage.h"
#include "online/NimbusServices.h"
#include "online/SessionKeeper.h"
#include "platform/core/log.h"
#include "platform/net/network_manager.h"
#include "platform/net/network_object.h"  // AutoDisconnect.h reflects a Ref<NetworkObject>

namespace boleia {

using services::client::QueryField;
using services::client::QueryFilter;
using services::client::QueryOp;
using services::client::RoomDataUpdate;
using services::client::RoomQuery;

namespace {

// Shown when the services fail a step the panel has no text of its own for, so the overlay
// never stays up.
constexpr const char* kServicesFailed = "Erro de conexão com o servidor!";
// How long a failure text stays readable before the overlay is hidden.
constexpr float kFailureSeconds = 1.5f;

// Throws instead of returning null, so callers can use Transport() unchecked. The create and join
// routines call it inside their try blocks, where a missing manager takes the same path as a
// failed request.
net::NetworkManager& RunningManager() {
    net::NetworkManager* manager = net::NetworkManager::Singleton();
    if (!manager || !manager->Transport())
        throw std::runtime_error("não há gerenciador de rede com transporte nesta cena");
    return *manager;
}

}  // namespace

// [SECTION] Rules

int OnlinePanel::MaxPlayersFrom(float sliderValue) {
    // 2.5 gives 2 and 3.5 gives 4. A bare int() would cut 3.999 down to 3.
    return int(std::nearbyint(sliderValue));  // the default rounding mode: halves to even
}

// Only the exact value "1" hides a room; a room without the key reads as "" and passes this test.
// A full room such as 4 of 4 is left out. The join code is missing between the room's creation and
// the host's data update, so a half-made room stays off the list too.
bool OnlinePanel::IsListed(const OnlineRoom& room) {
    if (room.Data(HIDDEN_KEY) == "1") return false;
    if (room.MemberCount() == 0) return false;
    if (room.MemberCount() >= room.maxPlayers) return false;
    return room.HasData(JOIN_CODE_KEY);
}

// A room "Praia" with 3 members and a maximum of 8 reads "Praia (3/8)".
std::string OnlinePanel::RowText(const OnlineRoom& room) {
    return room.name + " (" + std::to_string(room.MemberCount()) + "/" +
           std::to_string(room.maxPlayers) + ")";
}

// [SECTION] Overlay

void OnlinePanel::UpdateLoading(const std::string& msg) {
    if (Text* t = loadingText.get()) t->text = msg;
}

void OnlinePanel::ShowLoading(const std::string& msg) {
    if (GameObject* panel = loadingPanel.get()) panel->SetActive(true);
    UpdateLoading(msg);
}

void OnlinePanel::HideLoading() {
    if (GameObject* panel = loadingPanel.get()) panel->SetActive(false);
}

// [SECTION] Start-up and the periodic refresh

void OnlinePanel::Start() {
    StartRoutine(StartUp());
}

// The panel can be destroyed while a request is pending, so after the waits it is reached only
// through `self`. Setting `initialized` last is what lets Update begin its periodic refresh.
Task<void> OnlinePanel::InitServices() {
    Ref<OnlinePanel> self(this);
    co_await online::InitializeServices(world());
    if (!online::IsSignedIn()) co_await online::SignInAnonymously();
    if (OnlinePanel* panel = self.get()) panel->initialized = true;
}

// A failed start leaves the panel inert with "Inicializando serviços..." on its overlay; the
// error reaches the error log.
Routine OnlinePanel::StartUp() {
    // The buttons are bound only after InitServices has finished, so no click can send a request
    // before the sign-in.
    ShowLoading("Inicializando serviços...");
    co_await InitServices();
    if (Button* b = btnOpenCreate.get()) BindClick(b, this, [](OnlinePanel& p) { p.OpenCreate(); });
    if (Button* b = btnConfirmCreate.get())
        BindClick(b, this, [](OnlinePanel& p) { p.CreateLobbyRoom(); });
    if (Button* b = btnCancelCreate.get())
        BindClick(b, this, [](OnlinePanel& p) { p.CancelCreate(); });
    if (Button* b = btnJoinByName.get()) BindClick(b, this, [](OnlinePanel& p) { p.JoinByName(); });
    if (Slider* slider = sliderMaxPlayers.get()) {
        slider->minValue = kMinPlayers;
        slider->maxValue = kMaxPlayers;
        slider->wholeNumbers = true;
        // Writes the value back under the new limits without raising onValueChanged. The label is
        // filled by the direct call that follows, and the listener is added only after that.
        slider->SetValueWithoutNotify(slider->value());
        ShowMaxPlayers(slider->value());
        slider->onValueChanged.Subscribe(this, [this](float v) { ShowMaxPlayers(v); });
    }
    if (GameObject* dialog = createPanel.get()) dialog->SetActive(false);
    HideLoading();
    // Fills the list at once instead of leaving it empty for the first refresh interval.
    RefreshList();
}

void OnlinePanel::ShowMaxPlayers(float value) {
    if (Text* t = txtMaxPlayers.get()) t->text = std::to_string(MaxPlayersFrom(value));
}

void OnlinePanel::OpenCreate() {
    if (GameObject* dialog = createPanel.get()) dialog->SetActive(true);
}

void OnlinePanel::CancelCreate() {
    if (GameObject* dialog = createPanel.get()) dialog->SetActive(false);
}

// The interval runs from the start of one refresh to the start of the next, not from the answer.
// The timer goes back to zero, so any overshoot is dropped: 2.02 s with an interval of 2 also
// restarts at 0.
void OnlinePanel::Update() {
    if (!initialized) return;
    timer += time().deltaTime;
    if (timer >= refreshInterval) {
        timer = 0;
        RefreshList();
    }
}

// [SECTION] List

void OnlinePanel::RefreshList() {
    StartRoutine(RefreshListRoutine());
}

// The old rows go when the answer is in, not before the query: the list does not blink empty
// every refresh interval. A failed query still leaves it empty.
Routine OnlinePanel::RefreshListRoutine() {
    // Stays empty when the query fails, which keeps a failure apart from an answer with no rooms.
    std::optional<services::client::RoomQueryResult> page;
    try {
        RoomQuery defaults;
        auto querying = online::Services().QueryRooms(defaults);
        co_await online::DoneOrLate(querying);
        page = online::Take(querying);
    } catch (...) {
        Log::Warning("Falha ao listar lobbies");
    }
    // There is no co_await from here to the end, so clearing and refilling happen in one go. If a
    // slow query overlaps the next refresh, their rows cannot interleave; a wait added below would
    // break that.
    Transform* parent = content.get();
    // Hidden at once: destruction waits for the frame's end, after this frame is drawn.
    if (parent)
        for (Transform* child : parent->children()) {
            child->gameObject().SetActive(false);
            Destroy(&child->gameObject());
        }
    if (!page || !parent || !roomItemTemplate) co_return;
    for (const auto& listed : page->results) {
        OnlineRoom room(listed);
        if (!IsListed(room)) continue;
        GameObject* row = world().Instantiate(roomItemTemplate, parent);
        if (Transform* label = row->transform().FindDescendant("TxtNomeSala"))
            if (Text* t = label->gameObject().GetComponent<Text>()) t->text = RowText(room);
        if (Transform* connect = row->transform().FindDescendant("BtnConnect"))
            if (Button* b = connect->gameObject().GetComponent<Button>())
                BindClick(b, this, [room](OnlinePanel& p) {
                    p.ShowLoading("Conectando...");
                    p.JoinLobbyAndRelay(room);
                });
    }
}

// [SECTION] Create

void OnlinePanel::CreateLobbyRoom() {
    StartRoutine(CreateLobbyRoomRoutine());
}

// A failure logs the error, shows its step's text a moment longer and hides the overlay; the
// room created so far stays.
Routine OnlinePanel::CreateLobbyRoomRoutine() {
    // A missing input field counts as an empty name, and a name made only of white space is
    // trimmed to one. Both end here, before the overlay is shown.
    std::string name = TrimWhiteSpace(inputRoomName ? inputRoomName->text() : "");
    if (name.empty()) {
        Log::Info("Nome inválido!");
        co_return;
    }
    int maxPlayers = MaxPlayersFrom(sliderMaxPlayers ? sliderMaxPlayers->value() : kMinPlayers);
    // The toggle means "listed", hence the negation. Without a toggle the room is hidden.
    bool hidden = !(togglePrivate && togglePrivate->isOn);
    bool failed = false;
    try {
        ShowLoading("Criando lobby...");
        services::client::CreateRoomOptions options;
        options.name = name;
        options.maxPlayers = maxPlayers;
        // False for both toggle positions: hiding works through HIDDEN_KEY alone, which IsListed
        // reads. JoinByNameRoutine does not apply IsListed, so it does not turn a hidden room
        // away.
        options.isPrivate = false;
        auto creating = online::Services().CreateRoom(options);
        co_await online::DoneOrLate(creating);
        currentLobby = std::make_shared<OnlineRoom>(online::Take(creating));
        std::string lobbyId = currentLobby->id;
        // Recorded as soon as the room exists, ahead of the steps that can still fail, so the id
        // is known even when the relay or the host does not start.
        AutoDisconnect::LobbyId = lobbyId;
        AutoDisconnect::IsHost = true;
        SessionKeeper* keeper = SessionKeeper::Instance.get();
        if (!keeper) throw std::runtime_error("SessionKeeper ausente");
        keeper->maxPlayers = maxPlayers;
        // This is the room's name, not the relay code obtained below; JoinRoutine stores the same
        // on the client's side.
        keeper->joinCode = name;
        UpdateLoading("Aguarde...");
        // The steps build on each other: the allocation yields an id, the id yields the join code,
        // and the code then goes into the room's data for the joining clients.
        auto allocating = online::Services().CreateAllocation(maxPlayers);
        co_await online::DoneOrLate(allocating);
        services::client::Allocation allocation = online::Take(allocating);
        auto coding = online::Services().GetJoinCode(allocation.allocationIdHex);
        co_await online::DoneOrLate(coding);
        std::string code = online::Take(coding);
        RoomDataUpdate update;
        // Both keys travel in one update, so the room does not gain its join code, and with it a
        // place in the list, before its hidden flag is there.
        update[JOIN_CODE_KEY] = services::client::DataValue{code};
        update[HIDDEN_KEY] = services::client::DataValue{hidden ? "1" : "0"};
        auto updating = online::Services().UpdateRoomData(lobbyId, update);
        co_await online::DoneOrLate(updating);
        online::Take(updating);
        co_await WaitRealtime{0.8f};
        // The record kept from the creation predates the data update, so the room is read again to
        // give currentLobby its join code and hidden flag.
        auto reading = online::Services().GetRoom(lobbyId);
        co_await online::DoneOrLate(reading);
        currentLobby = std::make_shared<OnlineRoom>(online::Take(reading));
        // The transport needs the relay data before StartHost, which opens the connection through
        // it.
        SetupRelayHost(allocation);
        UpdateLoading("Iniciando Host...");
        net::NetworkManager& manager = RunningManager();
        // StartHost is called only when the manager is neither server nor client; one that already
        // runs is used as it is. A false result becomes an exception and so shares the failure
        // path below.
        if (!manager.IsServer() && !manager.IsClient() && !manager.StartHost())
            throw std::runtime_error("o host não iniciou");
        if (!manager.SceneManager().LoadScene(kOnlineScene))
            throw std::runtime_error("o mundo online não carregou");
    } catch (...) {
        Log::Error("Erro ao criar lobby: " + online::ErrorText(std::current_exception()));
        // C++ does not allow co_await inside a catch handler, so the handler only sets a flag and
        // the timed wait follows after it.
        failed = true;
    }
    // On success the overlay is left up while the online scene loads.
    if (!failed) co_return;
    co_await WaitRealtime{kFailureSeconds};
    HideLoading();
}

// Only hands the connection data to the transport and starts nothing; it has to run before
// StartHost.
void OnlinePanel::SetupRelayHost(const services::client::Allocation& allocation) {
    RunningManager().Transport()->SetRelayServerData(net::MakeRelayServerData(allocation, "udp"));
}

// The client's counterpart, to be run before StartClient.
void OnlinePanel::SetupRelayClient(const services::client::JoinAllocation& allocation) {
    RunningManager().Transport()->SetRelayServerData(net::MakeRelayServerData(allocation, "udp"));
}

// [SECTION] Join

void OnlinePanel::JoinByName() {
    StartRoutine(JoinByNameRoutine());
}

// The search compares the whole trimmed name. If several rooms share it, the first result is
// taken, without checking for a free place: a full room is left for the join request to refuse.
Routine OnlinePanel::JoinByNameRoutine() {
    std::string name = TrimWhiteSpace(inputJoinName ? inputJoinName->text() : "");
    if (name.empty()) co_return;
    ShowLoading("Buscando sala...");
    RoomQuery query;
    query.filters = {QueryFilter{QueryField::Name, QueryOp::EQ, name}};
    std::optional<services::client::RoomQueryResult> found;
    try {
        auto querying = online::Services().QueryRooms(query);
        co_await online::DoneOrLate(querying);
        found = online::Take(querying);
    } catch (...) {
        Log::Error("[MP] Falha ao buscar sala: " + online::ErrorText(std::current_exception()));
    }
    // No value means the query itself failed; an answer with no results is handled next, with its
    // own text.
    if (!found) {
        UpdateLoading(kServicesFailed);
        co_await WaitRealtime{kFailureSeconds};
        HideLoading();
        co_return;
    }
    if (found->results.empty()) {
        UpdateLoading("Sala não encontrada!");
        co_await WaitRealtime{1.2f};
        HideLoading();
        co_return;
    }
    OnlineRoom first(found->results.front());
    co_await JoinRoutine(first);
}

void OnlinePanel::JoinLobbyAndRelay(const OnlineRoom& room) {
    StartRoutine(JoinRoutine(room));
}

// The room is taken by value so that it lives in the coroutine's frame. A reference could dangle,
// since the caller's object may be gone while this routine waits. The order is fixed: become a
// member, wait for the host's join code, then join the relay allocation and start the client.
Routine OnlinePanel::JoinRoutine(OnlineRoom room) {
    ShowLoading("Entrando em " + room.name + "...");
    std::optional<std::string> lobbyError;
    try {
        auto joining = online::Services().JoinRoomById(room.id);
        co_await online::DoneOrLate(joining);
        online::Take(joining);
        RoomDataUpdate same;  // the listed data as it stands: a member changes nothing with it
        for (const auto& [key, value] : room.data) same[key] = value;
        auto echoing = online::Services().UpdateRoomData(room.id, same);
        co_await online::DoneOrLate(echoing);
        online::Take(echoing);
    } catch (...) {
        // Kept for after the handler, where the message can be shown for a while with co_await.
        lobbyError = online::ErrorMessage(std::current_exception());
    }
    if (lobbyError) {
        Log::Error("Erro ao entrar no lobby: " + *lobbyError);
        UpdateLoading("Lobby lotado ou fechado!");
        co_await WaitRealtime{1.5f};
        HideLoading();
        co_return;
    }

    UpdateLoading("Aguardando JoinCode...");
    joinCodeReads = 0;
    std::optional<OnlineRoom> read;
    // The host may still be setting up its relay, so the room is read until the code appears.
    // Counts 0 to 9 each make one read and count 10 gives up: ten reads, each followed by a 0.5 s
    // wait, or about 5 s plus the time of the requests.
    for (int count = 0;; ++count) {
        if (count > kJoinCodeReads - 1) {
            UpdateLoading("Falha ao obter código da sala!");
            co_await WaitRealtime{1.2f};
            HideLoading();
            co_return;
        }
        bool readFailed = false;
        try {
            auto reading = online::Services().GetRoom(room.id);
            co_await online::DoneOrLate(reading);
            read = OnlineRoom(online::Take(reading));
            // Reached only when the read succeeded, so failed reads are not counted.
            ++joinCodeReads;
        } catch (...) {
            Log::Error("[MP] Falha ao ler a sala: " + online::ErrorText(std::current_exception()));
            readFailed = true;
        }
        // A failed read ends the join at once; only a room still without its code is read again.
        if (readFailed) {
            UpdateLoading(kServicesFailed);
            co_await WaitRealtime{kFailureSeconds};
            HideLoading();
            co_return;
        }
        if (read->HasData(JOIN_CODE_KEY)) break;
        co_await WaitRealtime{kJoinCodeReadSeconds};
    }

    std::string code = read->Data(JOIN_CODE_KEY);
    UpdateLoading("Conectando...");
    if (SessionKeeper* keeper = SessionKeeper::Instance.get()) {
        // The maximum comes from the fresh read rather than the listed room. Unlike room creation,
        // joining goes on without a SessionKeeper.
        keeper->maxPlayers = read->maxPlayers;
        keeper->joinCode = room.name;
    }
    std::optional<std::string> relayError;
    try {
        auto relayJoining = online::Services().JoinAllocationByCode(code);
        co_await online::DoneOrLate(relayJoining);
        services::client::JoinAllocation join = online::Take(relayJoining);
        // The relay data must be in the transport before StartClient uses it.
        SetupRelayClient(join);
        net::NetworkManager& manager = RunningManager();
        if (!manager.IsClient() && !manager.IsHost() && !manager.StartClient())
            throw std::runtime_error("o cliente não iniciou");
    } catch (...) {
        relayError = online::ErrorMessage(std::current_exception());
    }
    if (relayError) {
        Log::Error("Erro no Relay: " + *relayError);
        UpdateLoading("Sala já foi fechada!");
        co_await WaitRealtime{1.5f};
        HideLoading();
    }
    // On success the overlay stays on "Conectando..." until the host's scene load takes this
    // client into the online world.
}

}  // namespace boleia

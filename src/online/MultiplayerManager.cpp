// MultiplayerManager: start-up (services, sign-in, leaving stale rooms), the paged room list,
// the outdated-build notice and the hand-off to the online world.
#include "online/MultiplayerManager.h"

#include <charconv>

#include "core/Prefs.h"
#include "online/ErrorMessage.h"
#include "online/NimbusRelay.h"
#include "online/NimbusServices.h"
#include "online/ServerPanelManager.h"
#include "platform/core/log.h"
#include "platform/format/utf8.h"

namespace boleia {

using services::client::QueryField;
using services::client::QueryFilter;
using services::client::QueryOp;
using services::client::QueryOrder;

// [SECTION] Start-up

void MultiplayerManager::Start() {
    ShowStoredError();
    StartRoutine(StartUp());
}

Task<void> MultiplayerManager::InitializeNimbusServices() {
    try {
        co_await online::InitializeServices(world());
        if (!online::IsSignedIn()) {
            co_await online::SignInAnonymously();
            Log::Info("Player autenticado: " + online::PlayerId());
        }
        Log::Info("Nimbus Services inicializado com sucesso!");
    } catch (...) {
        Log::Error("Erro ao inicializar Nimbus Services: " +
                   online::ErrorText(std::current_exception()));
    }
}

// Leaves every room the services still count this player in (a killed earlier run). An error
// here ends the start-up and reaches the error log.
Routine MultiplayerManager::StartUp() {
    co_await InitializeNimbusServices();
    auto listing = online::Services().GetJoinedRooms();
    co_await online::DoneOrLate(listing);
    std::vector<std::string> rooms = online::Take(listing);
    for (const std::string& id : rooms) {
        auto leaving = online::Services().RemovePlayer(id, online::PlayerId());
        co_await online::DoneOrLate(leaving);
        online::Take(leaving);
    }
}

// A failure of the online world's start (NimbusRelay) is stored under "error"; the browser
// shows it once when the menu comes back.
void MultiplayerManager::ShowStoredError() {
    if (!Prefs().HasKey(NimbusRelay::ERROR_KEY)) return;
    std::string text = Prefs().GetString(NimbusRelay::ERROR_KEY, "");
    Prefs().DeleteKey(NimbusRelay::ERROR_KEY);
    if (Text* label = errorMessage.get()) {
        label->text = text;
        label->gameObject().SetActive(!text.empty());
    }
}

// [SECTION] Outdated notice and scrolling

void MultiplayerManager::Update() {
    if (Prefs().GetInt(ServerPanelManager::MESSAGE_KEY, 0) == 1) {
        Prefs().SetInt(ServerPanelManager::MESSAGE_KEY, 0);
        if (GameObject* notice = DesatualizadoMessage.get()) notice->SetActive(true);
    }
    if (ScrollRect* scroll = roomScroll.get()) {
        float v = VerticalPosition(*scroll);
        if (v != lastScroll_) {
            lastScroll_ = v;
            Continue(v);
        }
    }
}

float MultiplayerManager::VerticalPosition(const ScrollRect& scroll) {
    RectTransform* content = scroll.content.get();
    auto* viewport = scroll.gameObject().GetComponent<RectTransform>();
    if (!content || !viewport) return 1;
    float range = content->rect().h - viewport->rect().h;
    if (range <= 0) return 1;
    return 1 - std::clamp(scroll.scrollOffset.y / range, 0.f, 1.f);
}

// [SECTION] Listing

void MultiplayerManager::Refresh() {
    StartRoutine(RefreshRoutine());
}

void MultiplayerManager::AddPanels(const services::client::RoomQueryResult& page) {
    response = std::make_shared<RoomBrowserResponse>();
    response->continuationToken = page.continuationToken;
    lobbies.clear();
    for (const auto& room : page.results) {
        lobbies.emplace_back(room);
        response->results.emplace_back(room);
    }
    Transform* parent = ContentParent.get();
    if (!parent || !ServerPanelTemplate) return;
    for (const OnlineRoom& room : lobbies) {
        GameObject* panel = world().Instantiate(ServerPanelTemplate, parent);
        if (auto* manager = panel->GetComponent<ServerPanelManager>())
            manager->lobby = std::make_shared<OnlineRoom>(room);
    }
}

// Errors end the refresh and reach the error log.
Routine MultiplayerManager::RefreshRoutine() {
    if (!online::IsSignedIn()) co_return;
    if (Transform* parent = ContentParent.get())
        for (Transform* child : parent->children()) Destroy(&child->gameObject());
    queryOptions = std::make_shared<RoomBrowserQuery>();
    queryOptions->filters = {QueryFilter{QueryField::AvailableSlots, QueryOp::GT, "-1"}};
    queryOptions->order = {QueryOrder{QueryField::Created, true}};
    services::client::RoomQuery query = *queryOptions;
    auto querying = online::Services().QueryRooms(query);
    co_await online::DoneOrLate(querying);
    services::client::RoomQueryResult page = online::Take(querying);
    AddPanels(page);
}

// Besides the guard on `refreshing`, the last page must have said that another follows: asked
// without a continuation the services would answer the first page again.
void MultiplayerManager::Continue(float v) {
    if (!response || v > kNextPageAt || refreshing || lobbies.empty() ||
        response->continuationToken.empty())
        return;
    refreshing = true;
    LoadSalas();
}

void MultiplayerManager::LoadSalas() {
    StartRoutine(LoadSalasRoutine());
}

// A failed page leaves `refreshing` set: no further page loads while the browser lives.
Routine MultiplayerManager::LoadSalasRoutine() {
    co_await WaitRealtime{kNextPageWaitSeconds};
    if (!queryOptions) queryOptions = std::make_shared<RoomBrowserQuery>();
    queryOptions->continuationToken = response ? response->continuationToken : "";
    services::client::RoomQuery query = *queryOptions;
    auto querying = online::Services().QueryRooms(query);
    co_await online::DoneOrLate(querying);
    services::client::RoomQueryResult page = online::Take(querying);
    AddPanels(page);
    refreshing = false;
}

// [SECTION] Hand-off

void MultiplayerManager::Host() {
    std::string name = ServerName ? ServerName->text() : "";
    size_t length = Utf8Decode(name).size();
    if (length < size_t(kMinNameLength) || length > size_t(kMaxNameLength)) {
        if (GameObject* w = warning.get()) w->SetActive(true);
        return;
    }
    if (GameObject* w = warning.get()) w->SetActive(false);
    Prefs().SetInt(NimbusRelay::MODE_KEY, 0);
    Prefs().SetString(NimbusRelay::LOBBY_NAME_KEY, name);
    std::string amount = PlayerAmount ? PlayerAmount->text() : "";
    amount.erase(0, amount.find_first_not_of(" \t"));
    amount.erase(amount.find_last_not_of(" \t") + 1);
    int maxPlayers = 0;
    auto [end, ec] = std::from_chars(amount.data(), amount.data() + amount.size(), maxPlayers);
    if (ec != std::errc() || end != amount.data() + amount.size() || amount.empty()) {
        Log::Error("[MP] Número de jogadores inválido: \"" + amount + "\"");
        return;
    }
    Prefs().SetInt(NimbusRelay::LOBBY_MAX_PLAYERS_KEY, maxPlayers);
    world().LoadScene(kWorldScene);
}

void MultiplayerManager::Join(const std::string& lobby) {
    Prefs().SetInt(NimbusRelay::MODE_KEY, 1);
    Prefs().SetString(NimbusRelay::ID_KEY, lobby);
    world().LoadScene(kWorldScene);
}

}  // namespace boleia

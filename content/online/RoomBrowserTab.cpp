// The room browser tab: the list on the left, create and the relay-only card on the right.
#include "content/online/RoomBrowserTab.h"

#include "content/kit/UiKit.h"
#include "online/MultiplayerManager.h"
#include "online/RelayNetManager.h"
#include "online/RelaySimpleUI.h"
#include "online/ServerPanelManager.h"

namespace boleia {

namespace {

constexpr Vector2 kTopLeft{0, 0};
constexpr Color kGreen{0.1f, 0.62f, 0.28f, 1};

// One room: name, players, version, fill indicator and the join button ("Join", the panel's
// operation). The background turns red for a room of another build.
Prefab ServerPanelTemplate() {
    return Prefab{"ServerPanel", [](GameObject& root) {
                      root.layer = kit::kUiLayer;
                      Rect(root)->sizeDelta = {0, 84};
                      auto* bg = root.AddComponent<Image>();
                      bg->color = palette::kCard;
                      bg->cornerRadius = 12;
                      auto* panel = root.AddComponent<ServerPanelManager>();
                      Transform* t = &root.transform();
                      GameObject* indicator = kit::PlacePanel(t, "Indicator", Color::White(), 10,
                                                              {0, 0.5f}, {16, 0}, {20, 52});
                      indicator->GetComponent<Image>()->raycastTarget = false;
                      panel->Indicator = indicator->GetComponent<Image>();
                      panel->Indicators = {
                          {0, 0.5f, nullptr, {0.35f, 0.9f, 0.45f, 1}},  // places to spare
                          {0.5f, 0.99f, nullptr, palette::kAccent},     // filling up
                          {0.99f, 1, nullptr, {0.9f, 0.25f, 0.2f, 1}},  // full
                      };
                      Text* name = kit::PlaceLabel(t, "ServerName", "", 26, {52, 8}, {330, 40});
                      name->bold = true;
                      name->wrap = false;
                      panel->ServerName = &name->gameObject();
                      panel->Version = kit::PlaceLabel(t, "Version", "", 20, {52, 46}, {330, 30},
                                                       TextAnchor::MiddleLeft, palette::kMuted);
                      Text* count = kit::PlaceLabel(t, "PlayerCount", "", 26, {390, 0}, {110, 84},
                                                    TextAnchor::MiddleCenter, Color::White());
                      panel->PlayerCount = &count->gameObject();
                      Button* join = kit::PlaceButton(t, "Join", "Entrar", palette::kBlue,
                                                      {1, 0.5f}, {-14, 0}, {150, 58}, 24);
                      BindClick(join, panel, [](ServerPanelManager& p) { p.Join(); });
                  }};
}

InputField* PlaceInput(Transform* parent, const char* name, const char* placeholder, Vector2 at,
                       Vector2 size, int limit) {
    InputField* input = CreateInputField(parent, name, placeholder);
    Rect(*input)->SetAnchored(kTopLeft, at, size, kTopLeft);
    input->characterLimit = limit;
    return input;
}

// Relay only, no room: the host is shown a code, a friend types it.
void BuildRelayCard(GameObject& tab, Transform* side) {
    auto* relay = tab.AddComponent<RelayNetManager>();
    auto* ui = tab.AddComponent<RelaySimpleUI>();
    ui->relay = relay;
    GameObject* card =
        kit::PlacePanel(side, "RelayDireto", palette::kCard, 14, kTopLeft, {16, 318}, {420, 200});
    Transform* c = &card->transform();
    kit::PlaceLabel(c, "Titulo", "Relay direto (sem sala)", 22, {14, 6}, {390, 30})->bold = true;
    ui->btnHost =
        kit::PlaceButton(c, "btnHost", "Hospedar", kGreen, kTopLeft, {14, 42}, {170, 52}, 22);
    ui->txtCode = kit::PlaceLabel(c, "txtCode", "", 24, {196, 42}, {210, 52},
                                  TextAnchor::MiddleLeft, palette::kAccent);
    ui->inputJoinCode = PlaceInput(c, "inputJoinCode", "Código", {14, 104}, {250, 52}, 12);
    ui->btnJoin = kit::PlaceButton(c, "btnJoin", "Entrar", palette::kBlue, kTopLeft, {276, 104},
                                   {130, 52}, 22);
    ui->txtStatus = kit::PlaceLabel(c, "txtStatus", "", 20, {14, 162}, {390, 30},
                                    TextAnchor::MiddleLeft, palette::kMuted);
}

}  // namespace

GameObject* BuildRoomBrowserTab(World& world, Transform& parent) {
    GameObject* tab = world.CreateObject("NavegadorDeSalas", &parent);
    tab->layer = kit::kUiLayer;
    Rect(*tab)->SetStretch();
    auto* browser = tab->AddComponent<MultiplayerManager>();
    Transform* t = &tab->transform();

    // Every room, newest first; scrolling to the bottom loads the next page.
    GameObject* listCard = kit::PlaceCard(t, "CartaoSalas", kTopLeft, {0, 0}, {640, 520});
    Rect(*listCard)->SetStretch(0, 0, 440, 0);
    kit::PlaceLabel(&listCard->transform(), "Titulo", "Todas as salas", 28, {24, 14}, {400, 40})
        ->bold = true;
    Button* refresh = kit::PlaceButton(&listCard->transform(), "Refresh", "Atualizar",
                                       palette::kBlue, {1, 0}, {-24, 12}, {180, 50}, 22);
    BindClick(refresh, browser, [](MultiplayerManager& m) { m.Refresh(); });
    Transform* rows = nullptr;
    ScrollRect* scroll = CreateScrollView(&listCard->transform(), "ListaSalas", &rows);
    Rect(*scroll)->SetStretch(16, 70, 16, 16);
    browser->ContentParent = rows;
    browser->roomScroll = scroll;
    browser->ServerPanelTemplate = ServerPanelTemplate();

    // A new room: the online world creates it.
    GameObject* side = kit::PlaceCard(t, "CartaoCriar", {1, 0}, {0, 0}, {420, 520});
    Rect(*side)->SetStretch(660, 0, 0, 0);
    Transform* s = &side->transform();
    kit::PlaceLabel(s, "Titulo", "Criar sala", 28, {24, 14}, {370, 40})->bold = true;
    browser->ServerName = PlaceInput(s, "ServerName", "Nome da sala", {24, 62}, {280, 60}, 40);
    InputField* amount = PlaceInput(s, "PlayerAmount", "Jogadores", {314, 62}, {110, 60}, 3);
    amount->SetTextWithoutNotify("5");
    browser->PlayerAmount = amount;
    Button* host =
        kit::PlaceButton(s, "Host", "Criar e entrar", kGreen, kTopLeft, {24, 134}, {400, 64}, 26);
    BindClick(host, browser, [](MultiplayerManager& m) { m.Host(); });
    Text* warning =
        kit::PlaceLabel(s, "warning", "O nome da sala deve ter de 2 a 10 caracteres.", 20,
                        {24, 204}, {370, 30}, TextAnchor::MiddleLeft, {1, 0.45f, 0.4f, 1});
    warning->gameObject().SetActive(false);
    browser->warning = &warning->gameObject();
    Text* outdated =
        kit::PlaceLabel(s, "DesatualizadoMessage",
                        "Há uma versão mais nova do jogo: atualize para jogar com todos.", 18,
                        {24, 234}, {370, 40}, TextAnchor::UpperLeft, palette::kAccent);
    outdated->gameObject().SetActive(false);
    browser->DesatualizadoMessage = &outdated->gameObject();
    Text* error = kit::PlaceLabel(s, "errorMessage", "", 16, {24, 274}, {370, 42},
                                  TextAnchor::UpperLeft, {1, 0.45f, 0.4f, 1});
    error->gameObject().SetActive(false);
    browser->errorMessage = error;

    BuildRelayCard(*tab, s);
    return tab;
}

}  // namespace boleia

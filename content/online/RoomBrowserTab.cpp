// The room browser tab: the list on the left, create and the relay-only card on the right.
#include "content/online/RoomBrowserTab.h"

#include "content/kit/UiKit.h"
#include "content/online/RoomListTab.h"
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
    return Prefab{
        "ServerPanel", [](GameObject& root) {
            room_list::RowBase(root, 84);
            auto* panel = root.AddComponent<ServerPanelManager>();
            Transform* t = &root.transform();
            GameObject* indicator =
                kit::PlacePanel(t, "Indicator", Color::White(), 10, {0, 0.5f}, {16, 0}, {20, 52});
            indicator->GetComponent<Image>()->raycastTarget = false;
            panel->Indicator = indicator->GetComponent<Image>();
            panel->Indicators = {
                {0, 0.5f, nullptr, {0.35f, 0.9f, 0.45f, 1}},  // places to spare
                {0.5f, 0.99f, nullptr, palette::kAccent},     // filling up
                {0.99f, 1, nullptr, {0.9f, 0.25f, 0.2f, 1}},  // full
            };
            // Name and version take what the count and the button leave.
            Text* name =
                CreateText(t, "ServerName", "", 26, TextAnchor::MiddleLeft, Color::White());
            Rect(*name)->SetStretch(52, 8, 284, 36);
            name->bold = true;
            name->wrap = false;
            panel->ServerName = &name->gameObject();
            Text* version =
                CreateText(t, "Version", "", 20, TextAnchor::MiddleLeft, palette::kMuted);
            Rect(*version)->SetStretch(52, 46, 284, 8);
            panel->Version = version;
            Text* count =
                CreateText(t, "PlayerCount", "", 26, TextAnchor::MiddleCenter, Color::White());
            Rect(*count)->SetAnchored({1, 0.5f}, {-174, 0}, {110, 84}, {1, 0.5f});
            panel->PlayerCount = &count->gameObject();
            Button* join = room_list::PlaceRowJoin(t, "Join", 150);
            BindClick(join, panel, [](ServerPanelManager& p) { p.Join(); });
        }};
}

// Relay only, no room: the host is shown a code, a friend types it. Sits at the foot of the
// side card; the status stands beside the title.
void BuildRelayCard(GameObject& tab, Transform* side) {
    auto* relay = tab.AddComponent<RelayNetManager>();
    auto* ui = tab.AddComponent<RelaySimpleUI>();
    ui->relay = relay;
    GameObject* card =
        kit::PlacePanel(side, "RelayDireto", palette::kCard, 14, kTopLeft, {16, 298}, {428, 134});
    Transform* c = &card->transform();
    Text* title = kit::PlaceLabel(c, "Titulo", "Relay direto (sem sala)", 20, {14, 6}, {266, 28});
    title->bold = true;
    title->wrap = false;
    ui->txtStatus = kit::PlaceLabel(c, "txtStatus", "", 16, {284, 6}, {130, 28},
                                    TextAnchor::MiddleRight, palette::kMuted);
    ui->btnHost =
        kit::PlaceButton(c, "btnHost", "Hospedar", kGreen, kTopLeft, {14, 40}, {160, 40}, 20);
    ui->txtCode = kit::PlaceLabel(c, "txtCode", "", 22, {186, 40}, {228, 40},
                                  TextAnchor::MiddleLeft, palette::kAccent);
    ui->inputJoinCode =
        room_list::PlaceInput(c, "inputJoinCode", "Código", {14, 88}, {270, 40}, 12);
    ui->btnJoin = kit::PlaceButton(c, "btnJoin", "Entrar", palette::kBlue, kTopLeft, {294, 88},
                                   {120, 40}, 20);
}

}  // namespace

GameObject* BuildRoomBrowserTab(World& world, Transform& parent) {
    // Every room, newest first (scrolling to the bottom loads the next page); a new room is
    // created by the online world.
    room_list::Tab tab = room_list::BuildTab(world, parent, "NavegadorDeSalas", "Todas as salas",
                                             70, "CartaoCriar", "Criar sala");
    auto* browser = tab.root->AddComponent<MultiplayerManager>();
    Button* refresh = kit::PlaceButton(tab.listCard, "Refresh", "Atualizar", palette::kBlue, {1, 0},
                                       {-24, 12}, {180, 50}, 22);
    BindClick(refresh, browser, [](MultiplayerManager& m) { m.Refresh(); });
    browser->ContentParent = tab.rows;
    browser->roomScroll = tab.scroll;
    browser->ServerPanelTemplate = ServerPanelTemplate();

    Transform* s = tab.side;
    browser->ServerName =
        room_list::PlaceInput(s, "ServerName", "Nome da sala", {24, 60}, {300, 56}, 40);
    InputField* amount =
        room_list::PlaceInput(s, "PlayerAmount", "Jogadores", {336, 60}, {100, 56}, 3);
    amount->SetTextWithoutNotify("5");
    browser->PlayerAmount = amount;
    Button* host =
        kit::PlaceButton(s, "Host", "Criar e entrar", kGreen, kTopLeft, {24, 126}, {412, 58}, 26);
    BindClick(host, browser, [](MultiplayerManager& m) { m.Host(); });
    Text* warning =
        kit::PlaceLabel(s, "warning", "O nome da sala deve ter de 2 a 10 caracteres.", 18,
                        {24, 190}, {412, 26}, TextAnchor::MiddleLeft, {1, 0.45f, 0.4f, 1});
    warning->gameObject().SetActive(false);
    browser->warning = &warning->gameObject();
    Text* outdated =
        kit::PlaceLabel(s, "DesatualizadoMessage",
                        "Há uma versão mais nova do jogo: atualize para jogar com todos.", 17,
                        {24, 216}, {412, 40}, TextAnchor::UpperLeft, palette::kAccent);
    outdated->gameObject().SetActive(false);
    browser->DesatualizadoMessage = &outdated->gameObject();
    Text* error = kit::PlaceLabel(s, "errorMessage", "", 15, {24, 256}, {412, 36},
                                  TextAnchor::UpperLeft, {1, 0.45f, 0.4f, 1});
    error->gameObject().SetActive(false);
    browser->errorMessage = error;

    BuildRelayCard(*tab.root, s);
    return tab.root;
}

}  // namespace boleia

// The join-by-name tab: list on the left, join by name and create on the right, the create
// dialog and the overlay over the whole tab.
#include "content/online/JoinByNameTab.h"

#include "content/kit/UiKit.h"
#include "content/online/RoomListTab.h"
#include "online/OnlinePanel.h"

namespace boleia {

namespace {

constexpr Vector2 kTopLeft{0, 0};
constexpr int kNameLimit = 30;  // characters; the services take names up to 64 bytes

// One room of the list: "name (members/maximum)" and its connect button.
Prefab RoomRowTemplate() {
    return Prefab{"SalaPorNome", [](GameObject& root) {
                      room_list::RowBase(root, 76);
                      Text* name = CreateText(&root.transform(), "TxtNomeSala", "", 26,
                                              TextAnchor::MiddleLeft, Color::White());
                      Rect(*name)->SetStretch(20, 4, 200, 4);
                      name->wrap = true;  // a long name takes a second line, clear of the button
                      room_list::PlaceRowJoin(&root.transform(), "BtnConnect", 170);
                  }};
}

void BuildCreateDialog(OnlinePanel& panel, Transform* tab) {
    GameObject* shade = CreatePanel(tab, "createPanel", {0, 0, 0, 0.6f}, 18);
    Rect(*shade)->SetStretch();
    panel.createPanel = shade;
    GameObject* card =
        kit::PlaceCard(&shade->transform(), "Cartao", {0.5f, 0.5f}, {0, 0}, {620, 440});
    Transform* c = &card->transform();
    kit::PlaceLabel(c, "Titulo", "Criar sala", 32, {30, 20}, {560, 44})->bold = true;
    kit::PlaceLabel(c, "RotuloNome", "Nome da sala", 22, {30, 74}, {560, 30},
                    TextAnchor::MiddleLeft, palette::kMuted);
    panel.inputRoomName =
        room_list::PlaceInput(c, "inputRoomName", "Minha sala", {30, 106}, {560, 64}, kNameLimit);
    kit::PlaceLabel(c, "RotuloJogadores", "Jogadores", 22, {30, 186}, {300, 30},
                    TextAnchor::MiddleLeft, palette::kMuted);
    panel.sliderMaxPlayers = kit::PlaceSlider(c, "sliderMaxPlayers", OnlinePanel::kMinPlayers,
                                              OnlinePanel::kMaxPlayers, 8, {30, 222}, {440, 44});
    panel.txtMaxPlayers = kit::PlaceLabel(c, "txtMaxPlayers", "8", 30, {490, 222}, {100, 44},
                                          TextAnchor::MiddleCenter, palette::kAccent);
    Toggle* listed =
        kit::PlaceToggle(c, "togglePrivate", "Mostrar na lista de salas", {30, 286}, {560, 48});
    listed->SetIsOnWithoutNotify(true);
    listed->isOn = true;
    panel.togglePrivate = listed;
    panel.btnCancelCreate =
        kit::PlaceButton(c, "btnCancelCreate", "Cancelar", {0.3f, 0.32f, 0.36f, 1}, {0, 1},
                         {30, -24}, {260, 70}, 26);
    panel.btnConfirmCreate = kit::PlaceButton(
        c, "btnConfirmCreate", "Criar", {0.1f, 0.62f, 0.28f, 1}, {1, 1}, {-30, -24}, {260, 70}, 26);
}

}  // namespace

GameObject* BuildJoinByNameTab(World& world, Transform& parent) {
    // Rooms with a free place, refreshed by the panel every few seconds; join by the exact
    // name, or create a room.
    room_list::Tab tab = room_list::BuildTab(world, parent, "EntrarPorNome", "Salas com vaga", 64,
                                             "CartaoEntrar", "Entrar por nome");
    auto* panel = tab.root->AddComponent<OnlinePanel>();
    Transform* t = &tab.root->transform();
    panel->content = tab.rows;
    panel->roomItemTemplate = RoomRowTemplate();

    Transform* s = tab.side;
    kit::PlaceLabel(s, "Ajuda", "Digite o nome exato da sala que o anfitrião criou.", 20, {24, 58},
                    {370, 56}, TextAnchor::UpperLeft, palette::kMuted);
    panel->inputJoinName =
        room_list::PlaceInput(s, "inputJoinName", "Nome da sala", {24, 120}, {370, 64}, kNameLimit);
    panel->btnJoinByName = kit::PlaceButton(s, "btnJoinByName", "Entrar", palette::kBlue, kTopLeft,
                                            {24, 200}, {370, 72}, 26);
    kit::PlaceLabel(s, "OuCriar", "Ou crie a sua sala:", 20, {24, 300}, {370, 30},
                    TextAnchor::MiddleLeft, palette::kMuted);
    panel->btnOpenCreate =
        kit::PlaceButton(s, "btnOpenCreate", "Criar sala", {0.1f, 0.62f, 0.28f, 1}, kTopLeft,
                         {24, 340}, {370, 72}, 26);

    BuildCreateDialog(*panel, t);

    // The overlay covers the tab only: the rest of the menu stays usable.
    GameObject* loading = CreatePanel(t, "loadingPanel", {0.05f, 0.07f, 0.10f, 0.92f}, 18);
    Rect(*loading)->SetStretch();
    Text* loadingText =
        CreateText(&loading->transform(), "loadingText", "Inicializando serviços...", 32);
    Rect(*loadingText)->SetStretch(40, 40, 40, 40);
    panel->loadingPanel = loading;
    panel->loadingText = loadingText;
    return tab.root;
}

}  // namespace boleia

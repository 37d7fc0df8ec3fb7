// The menu's online panel: header, three tabs with a line each on what they do, their pages.
#include "content/online/OnlineMenuPanel.h"

#include "content/kit/UiKit.h"
#include "content/online/JoinByNameTab.h"
#include "content/online/RoomBrowserTab.h"
#include "content/online/SalasTab.h"
#include "controls/VisibilidadeHud.h"
#include "flow/MenuManager.h"
#include "flow/MenuModeSelector.h"

namespace boleia {

namespace {

struct TabInfo {
    const char* title;     // the tab's label
    const char* subtitle;  // what the tab does, in one line
};
constexpr TabInfo kTabs[] = {
    {"Salas", "Crie, ou entre pela lista ou pelo código"},
    {"Entrar por nome", "Digite o nome exato de uma sala"},
    {"Navegador de salas", "Todas as salas, todas as versões"},
};

}  // namespace

GameObject* BuildOnlineMenuPanel(World& world, Transform* canvas, MenuModeSelector& mode) {
    // Under the panel, a shade that dims the menu and takes the touches the panel misses; it is
    // up exactly while the panel is open.
    GameObject* shade = CreatePanel(canvas, "SombraOnline", {0, 0, 0, 0.55f}, 0);
    kit::FillWindow(*shade);
    shade->SetActive(false);
    GameObject* online =
        kit::PlaceCard(canvas, "PainelOnline", {0.5f, 0.5f}, {0, 0}, {1200, 660}, 18);
    auto* visibility = world.CreateObject("VisibilidadeOnline")->AddComponent<VisibilidadeHud>();
    visibility->paineis.push_back(online);
    visibility->bloqueio = shade;
    Transform* o = &online->transform();
    kit::PlaceLabel(o, "Titulo", "Jogar online", 36, {30, 14}, {600, 60}, TextAnchor::MiddleLeft,
                    palette::kAccent)
        ->bold = true;
    Button* back = kit::PlaceButton(o, "ClosePanel", "Voltar", {0.3f, 0.32f, 0.36f, 1}, {1, 0},
                                    {-24, 14}, {200, 64}, 26);
    BindClick(back, &mode, [](MenuModeSelector& m) { m.ClosePanel(); });
    mode.painelOnline = online;

    // [SECTION] Tabs: one page shown, its tab coloured.
    GameObject* bar = world.CreateObject("Abas", o);
    Rect(*bar)->SetStretch(30, 92, 30, 478);
    auto* tabs = bar->AddComponent<MenuManager>();
    GameObject* pages = world.CreateObject("Paginas", o);
    Rect(*pages)->SetStretch(30, 200, 30, 20);
    Transform& pageParent = pages->transform();

    for (int i = 0; i < 3; ++i) {
        Button* tab = kit::PlaceButton(&bar->transform(), "OpenMenu", kTabs[i].title,
                                       tabs->inactiveColor, {0, 0}, {i * 384.f, 0}, {368, 90}, 28);
        Text* label = kit::ButtonLabel(*tab);
        Rect(*label)->SetStretch(16, 6, 16, 40);
        kit::PlaceLabel(&tab->transform(), "Descricao", kTabs[i].subtitle, 17, {16, 52}, {336, 30},
                        TextAnchor::MiddleCenter, {0.86f, 0.88f, 0.92f, 1});
        tabs->buttons.push_back(tab->GetComponent<Image>());
        tabs->text.push_back(label);
        tabs->icons.push_back({});
        BindClick(tab, tabs, [i](MenuManager& m) { m.OpenMenu(i); });
    }

    GameObject* salas = BuildSalasTab(world, pageParent, *online);
    // In tab order: the tab buttons open pages by position.
    GameObject* porNome = BuildJoinByNameTab(world, pageParent);
    GameObject* navegador = BuildRoomBrowserTab(world, pageParent);
    tabs->menus = {salas, porNome, navegador};
    tabs->startMenuIndex = 0;
    online->SetActive(false);  // opened by JOGAR in online mode; its room panel starts then
    return online;
}

}  // namespace boleia

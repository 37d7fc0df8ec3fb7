// The two worlds, offline and online: the map, the ledger and balance, the driving HUD with
// its minimap, the freight jobs with their panels, the finance and settings panels and the
// way back to the menu.
#include "content/freight/FreightPanels.h"
#include "content/freight/FreightWorld.h"
#include "content/kit/UiKit.h"
#include "content/map/MapBuilder.h"
#include "content/scenes/DrivingHud.h"
#include "content/scenes/MinimapHud.h"
#include "content/scenes/Scenes.h"
#include "content/scenes/SettingsPanel.h"
#include "content/scenes/SharedPanels.h"
#include "content/scenes/SpawnPanel.h"
#include "controls/VisibilidadeHud.h"
#include "flow/SceneButtons.h"
#include "jobs/SetMiniMap.h"
#include "platform/minimap/minimap_camera.h"
#include "replication/VehicleSceneLinks.h"

namespace boleia {

namespace {

constexpr Color kGrey{0.3f, 0.32f, 0.36f, 1};

// The pause menu: one button at the top-right opens a small menu with the finances, the
// settings and the way back to the main menu. "MenuPausa" is the shade, "Cartao" its card.
GameObject* BuildPauseMenu(Transform* canvas, VoltarMenu* back, Button** outFinancas,
                           Button** outAjustes) {
    Button* pause = kit::PlaceButton(canvas, "Pausa", "II", kGrey, {1, 0}, {-24, 20}, {72, 64}, 30);
    GameObject* shade = CreatePanel(canvas, "MenuPausa", {0, 0, 0, 0.3f}, 0);
    kit::FillWindow(*shade);
    GameObject* card =
        kit::PlaceCard(&shade->transform(), "Cartao", {0.5f, 0.5f}, {0, 0}, {440, 470}, 22);
    Transform* c = &card->transform();
    Text* title = kit::PlaceLabel(c, "Titulo", "Pausa", 36, {0, 20}, {440, 50},
                                  TextAnchor::MiddleCenter, palette::kAccent);
    title->bold = true;
    const Vector2 top{0.5f, 0}, size{360, 76};
    Button* financas =
        kit::PlaceButton(c, "AbrirPainel", "Finanças", palette::kBlue, top, {0, 90}, size, 28);
    Button* ajustes =
        kit::PlaceButton(c, "AbrirAjustes", "Ajustes", palette::kBlue, top, {0, 182}, size, 28);
    Button* menu = kit::PlaceButton(c, "Voltar", "Menu", kGrey, top, {0, 274}, size, 28);
    Button* resume = kit::PlaceButton(c, "Continuar", "Continuar", {0.1f, 0.62f, 0.28f, 1}, top,
                                      {0, 366}, size, 28);
    auto* sw = shade->AddComponent<PanelSwitch>();
    BindClick(pause, sw, [](PanelSwitch& p) { p.Show(true); });
    // Every choice closes the pause menu first; what it opens comes next.
    for (Button* b : {financas, ajustes, menu, resume})
        BindClick(b, sw, [](PanelSwitch& p) { p.Show(false); });
    BindClick(menu, back, [](VoltarMenu& v) { v.Voltar(); });
    shade->SetActive(false);
    *outFinancas = financas;
    *outAjustes = ajustes;
    return shade;
}

// Panels go over the whole HUD, with a shade under them that takes the touches they miss; the
// driving controls hide while one is open and show only once the player has a vehicle.
void StackPanels(World& world, Transform* canvas, GameObject* pauseMenu) {
    GameObject* shade = CreatePanel(canvas, "BloqueioHud", {0, 0, 0, 0.35f}, 0);
    kit::FillWindow(*shade);
    shade->SetActive(false);
    auto* visibility = world.CreateObject("VisibilidadeHud")->AddComponent<VisibilidadeHud>();
    visibility->bloqueio = shade;
    if (Transform* controls = canvas->Find("ControlesMoveis"))
        visibility->controles.push_back(controls->gameObject().GetComponent<CanvasGroup>());

    // Drawing order from here up: the shade, then each panel, the full-screen map last.
    auto modal = [&](GameObject* panel) {
        if (panel) visibility->paineis.push_back(panel);
    };
    auto find = [&](const char* path) -> GameObject* {
        Transform* t = canvas->Find(path);
        return t ? &t->gameObject() : nullptr;
    };
    shade->transform().SetAsLastSibling();
    for (const char* top : {"MenuLocais", "Fretes", "Financas", "PainelAjustes", "PainelDirecao",
                            "MenuPausa", "MapaCompleto"})
        if (GameObject* panel = find(top)) panel->transform().SetAsLastSibling();
    if (GameObject* places = find("MenuLocais")) modal(places);
    for (const char* dialog :
         {"Fretes/PainelConfirmarFretes", "Fretes/PainelSelecionarFrete", "Fretes/PainelSemFrete",
          "Fretes/PainelEntrega", "Financas/PainelFinancas", "PainelAjustes", "PainelDirecao",
          "MapaCompleto"})
        modal(find(dialog));
    modal(pauseMenu);
}

void BuildWorldHud(World& world, const char* title, bool offline) {
    AddMoneyLedger(world);
    content::AddMapWorld(world);
    world.CreateObject("LigacoesVeiculo")->AddComponent<VehicleSceneLinks>();
    GameObject* canvasObject = kit::CreateScreenCanvas(world, "HudCanvas");
    Transform* canvas = &canvasObject->transform();
    AddDrivingHud(world, canvas);
    // The driving cameras show the world, not the minimap's route ribbon.
    for (Camera* camera : world.FindObjectsOfType<Camera>(true))
        if (camera->CompareTag("MainCamera")) {
            camera->cullingMask &= ~kMiniMapLayerBit;
            camera->farClipPlane = std::max(camera->farClipPlane, 1500.f);
        }
    AddMinimap(world, canvas);
    if (offline) AddSpawnPanel(world, canvas);
    Text* heading =
        CreateText(canvas, "Titulo", title, 34, TextAnchor::MiddleLeft, palette::kAccent);
    heading->bold = true;
    Rect(*heading)->SetAnchored({0, 0}, {30, 20}, {400, 60}, {0, 0});
    // Centred at the top: the driving HUD keeps the corners.
    Rect(*AddBalanceLabel(canvas))->SetAnchored({0.5f, 0}, {0, 20}, {300, 56}, {0.5f, 0});

    GameObject* systems = world.CreateObject("Sistemas");
    auto* back = systems->AddComponent<VoltarMenu>();

    Button* open = nullptr;
    Button* openSettings = nullptr;
    GameObject* pauseMenu = BuildPauseMenu(canvas, back, &open, &openSettings);

    GameObject* holder = world.CreateObject("Financas", canvas);
    Rect(*holder)->SetAnchored({0.5f, 0.5f}, {0, 0}, {1040, 560});
    UIFinancas* panel = AddFinancePanel(&holder->transform(), false);
    Button* close = CreateButton(&panel->transform(), "FecharPainel", "Fechar");
    Rect(*close)->SetAnchored({1, 0}, {-24, 24}, {200, 64}, {1, 0});
    BindClick(open, panel, [](UIFinancas& f) { f.AbrirPainel(); });
    BindClick(close, panel, [](UIFinancas& f) { f.FecharPainel(); });
    panel->gameObject().SetActive(false);

    // Settings over the world: graphics, music, mirror and the way back to the menu.
    GameObject* settings = CreatePanel(canvas, "PainelAjustes", {0, 0, 0, 0.55f}, 0);
    kit::FillWindow(*settings);
    GameObject* card = world.CreateObject("Cartao", &settings->transform());
    Rect(*card)->SetAnchored({0.5f, 0.5f}, {0, 0}, {1160, 560});
    AddSettingsPanel(&card->transform());
    Button* closeSettings = CreateButton(&card->transform(), "FecharAjustes", "Fechar");
    Rect(*closeSettings)->SetAnchored({1, 0}, {-24, 16}, {200, 64}, {1, 0});
    BindClick(openSettings, settings->AddComponent<PanelSwitch>(),
              [](PanelSwitch& p) { p.Show(true); });
    BindClick(closeSettings, settings->GetComponent<PanelSwitch>(),
              [](PanelSwitch& p) { p.Show(false); });
    settings->SetActive(false);

    // Freight: depots on the map, their markers and the job panels (over the rest of the HUD);
    // the GPS is the minimap's.
    if (SistemaFrete* frete = content::AddFreightSystem(world)) {
        content::AddFreightPanels(*frete, canvas);
        frete->gpsMiniMap = world.FindObjectOfType<SetMiniMap>(true);
    }
    AddScreenshotTaker(world);
    StackPanels(world, canvas, pauseMenu);
}

}  // namespace

void BuildOfflineScene(World& world) {
    BuildWorldHud(world, "Modo offline", true);
}
void BuildOnlineScene(World& world) {
    BuildWorldHud(world, "Sala online", false);
}

}  // namespace boleia

// The two worlds, offline and online: the map, the ledger and balance, the driving HUD with
// its minimap, the freight jobs with their panels, the finance and settings panels and the
// way back to the menu.
#include "content/customization/CustomizationPanels.h"
#include "content/character/OnFootWorld.h"
#include "content/freight/ClimateHud.h"
#include "content/freight/FreightPanels.h"
#include "content/freight/FreightWorld.h"
#include "content/freight/RidePanels.h"
#include "content/freight/RideWorld.h"
#include "content/kit/UiKit.h"
#include "content/map/MapBuilder.h"
#include "content/online/OnlineReplicationWorld.h"
#include "content/online/RelayWorldObjects.h"
#include "content/scenes/DrivingHud.h"
#include "content/scenes/MinimapHud.h"
#include "content/scenes/RoadServicePanels.h"
#include "content/scenes/Scenes.h"
#include "content/scenes/SettingsPanel.h"
#include "content/scenes/SharedPanels.h"
#include "content/scenes/SpawnPanel.h"
#include "content/vehicles/TruckSystems.h"
#include "controls/BackButton.h"
#include "content/vehicles/AnimationButtons.h"
#include "controls/VisibilidadeHud.h"
#include "flow/SceneButtons.h"
#include "jobs/SetMiniMap.h"
#include "online/AutoDisconnect.h"
#include "online/HostExitDetector.h"
#include "online/LobbyHeartbeat.h"
#include "online/NetworkShutdownDebugger.h"
#include "online/OnlinePlayerCounter.h"
#include "online/RoomCodePanel.h"
#include "platform/minimap/minimap_camera.h"
#include "platform/net/network_object.h"
#include "replication/VehicleSceneLinks.h"

namespace boleia {

namespace {

constexpr Color kGrey{0.3f, 0.32f, 0.36f, 1};

// The pause menu: one button at the top-right opens a small menu with the finances, the
// settings and the way back to the main menu. "MenuPausa" is the shade, "Cartao" its card.
GameObject* BuildPauseMenu(Transform* canvas, const char* menuButtonName, Button** outFinancas,
                           Button** outAjustes, Button** outMenu) {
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
    Button* menu = kit::PlaceButton(c, menuButtonName, "Menu", kGrey, top, {0, 274}, size, 28);
    Button* resume = kit::PlaceButton(c, "Continuar", "Continuar", {0.1f, 0.62f, 0.28f, 1}, top,
                                      {0, 366}, size, 28);
    auto* sw = shade->AddComponent<PanelSwitch>();
    BindClick(pause, sw, [](PanelSwitch& p) { p.Show(true); });
    // Every choice closes the pause menu first; what it opens comes next.
    for (Button* b : {financas, ajustes, menu, resume})
        BindClick(b, sw, [](PanelSwitch& p) { p.Show(false); });
    shade->SetActive(false);
    auto* back = canvas->gameObject().AddComponent<BackButton>();  // a phone's back key
    back->pauseButton = pause;
    back->pauseMenu = shade;
    *outFinancas = financas;
    *outAjustes = ajustes;
    *outMenu = menu;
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
    for (const char* top : {"MenuLocais", "MenuCidades", "Fretes", "Financas", "PainelAjustes",
                            "PainelDirecao", "PainelSuspensao", "MenuPausa", "MapaCompleto"})
        if (GameObject* panel = find(top)) panel->transform().SetAsLastSibling();
    if (GameObject* places = find("MenuLocais")) modal(places);
    if (GameObject* cities = find("MenuCidades")) modal(cities);
    for (const char* dialog :
         {"Fretes/PainelConfirmarFretes", "Fretes/PainelSelecionarFrete", "Fretes/PainelSemFrete",
          "Fretes/PainelEntrega", "Financas/PainelFinancas", "PainelAjustes", "PainelDirecao",
          "PainelSuspensao", "MapaCompleto"})
        modal(find(dialog));
    modal(pauseMenu);
}

// What the two worlds share, returned so that each can add its own pieces before the panels
// are stacked over the HUD (StackPanels).
struct WorldHud {
    Transform* canvas = nullptr;
    GameObject* pauseMenu = nullptr;
    Button* menuButton = nullptr;  // the pause menu's way back; each world binds it
};

WorldHud BuildWorldHud(World& world, const char* title, const char* menuButtonName,
                       bool placeMenu = true) {
    AddMoneyLedger(world);
    content::AddMapWorld(world);
    world.CreateObject("LigacoesVeiculo")->AddComponent<VehicleSceneLinks>();
    GameObject* canvasObject = kit::CreateScreenCanvas(world, "HudCanvas");
    Transform* canvas = &canvasObject->transform();
    AddDrivingHud(world, canvas);
    content::AddTruckSystemsHud(world, canvas);
    content::AddAnimationButtonRows(world, canvas);
    // The driving cameras show the world, not the minimap's route ribbon.
    for (Camera* camera : world.FindObjectsOfType<Camera>(true))
        if (camera->CompareTag("MainCamera")) {
            camera->cullingMask &= ~kMiniMapLayerBit;
            camera->farClipPlane = std::max(camera->farClipPlane, 1500.f);
        }
    AddMinimap(world, canvas);
    if (placeMenu) AddSpawnPanel(world, canvas);  // online, the network spawner's cities
    Text* heading =
        CreateText(canvas, "Titulo", title, 34, TextAnchor::MiddleLeft, palette::kAccent);
    heading->bold = true;
    Rect(*heading)->SetAnchored({0, 0}, {30, 20}, {400, 60}, {0, 0});
    // Centred at the top: the driving HUD keeps the corners.
    Rect(*AddBalanceLabel(canvas))->SetAnchored({0.5f, 0}, {0, 20}, {300, 56}, {0.5f, 0});

    Button* open = nullptr;
    Button* openSettings = nullptr;
    Button* menuButton = nullptr;
    GameObject* pauseMenu =
        BuildPauseMenu(canvas, menuButtonName, &open, &openSettings, &menuButton);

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
    Rect(*card)->SetAnchored({0.5f, 0.5f}, {0, 0}, {1160, 632});
    AddSettingsPanel(&card->transform(), true);
    if (auto* dayLength = world.FindObjectOfType<DayLengthSetting>(true))
        AddDayLengthRow(&card->transform(), *dayLength);
    content::AddSkinSettings(&card->transform());  // the driver's skin picture
    Button* closeSettings = CreateButton(&card->transform(), "FecharAjustes", "Fechar");
    Rect(*closeSettings)->SetAnchored({1, 0}, {-24, 16}, {200, 64}, {1, 0});
    BindClick(openSettings, settings->AddComponent<PanelSwitch>(),
              [](PanelSwitch& p) { p.Show(true); });
    BindClick(closeSettings, settings->GetComponent<PanelSwitch>(),
              [](PanelSwitch& p) { p.Show(false); });
    settings->SetActive(false);

    // Freight: depots on the map, their markers and the job panels (over the rest of the HUD);
    // the GPS is the minimap's.
    SistemaFrete* frete = content::AddFreightSystem(world);
    if (frete) {
        content::AddFreightPanels(*frete, canvas);
        content::AddFreightRestorePanel(*frete, canvas);
        frete->gpsMiniMap = world.FindObjectOfType<SetMiniMap>(true);
    }

    // [SECTION] Passenger rides (the "Corridas" button on the driving HUD) and the seasons
    // (clock, season and temperature beside the balance; switched in the settings).
    if (SistemaCorridas* corridas = content::AddRideSystem(world, frete)) {
        content::AddRidePanels(*corridas, canvas);
        content::AddRideHudButton(*corridas, canvas);
        corridas->gpsMiniMap = world.FindObjectOfType<SetMiniMap>(true);
    }
    content::AddSeasonSystem(world, canvas, &card->transform());
    AddRoadServicePanels(world, canvas);  // tolls, fines, speed cameras, fuel
    AddScreenshotTaker(world);
    content::AddOnFootWorld(world, canvas);  // walking, the photo mode, people in the cities
    return {canvas, pauseMenu, menuButton};
}

// The online world's own pieces: the watchers that bring everybody back to the menu, the
// hosted room's heartbeat, the player counter and the host's join code.
void AddOnlineRoom(World& world, Transform* canvas, Button* menuButton) {
    GameObject* sala = world.CreateObject("SalaOnline");
    sala->AddComponent<LobbyHeartbeat>();
    auto* watcher = sala->AddComponent<AutoDisconnect>();
    sala->AddComponent<HostExitDetector>();
    world.CreateObject("DepuradorRede")->AddComponent<NetworkShutdownDebugger>();
    // Leaving shuts the network down; the watchers then load the menu (and a host's room goes).
    BindClick(menuButton, watcher, [](AutoDisconnect& a) { a.GoToMenu(); });

    // Players over the maximum, top right under the balance.
    GameObject* counter = world.CreateObject("ContadorJogadores");
    counter->AddComponent<net::NetworkObject>();
    auto* count = counter->AddComponent<OnlinePlayerCounter>();
    GameObject* pill =
        kit::PlacePanel(canvas, "Jogadores", palette::kPanel, 14, {0.5f, 0}, {0, 84}, {220, 48});
    kit::PlaceLabel(&pill->transform(), "Rotulo", "Jogadores", 20, {14, 0}, {110, 48},
                    TextAnchor::MiddleLeft, palette::kMuted);
    count->counterText = kit::PlaceLabel(&pill->transform(), "counterText", "", 26, {120, 0},
                                         {86, 48}, TextAnchor::MiddleRight);
    count->counterText->bold = true;

    // The host's join code, with a copy button, top right.
    GameObject* codeHolder = world.CreateObject("CodigoSala", canvas);
    Rect(*codeHolder)->SetStretch();
    auto* code = codeHolder->AddComponent<RoomCodePanel>();
    GameObject* card =
        kit::PlaceCard(&codeHolder->transform(), "painel", {1, 0}, {-40, 150}, {420, 110}, 14);
    code->painel = card;
    code->textoCodigo = kit::PlaceLabel(&card->transform(), "textoCodigo", "", 26, {18, 8},
                                        {384, 44}, TextAnchor::MiddleLeft, palette::kAccent);
    code->textoCodigo->bold = true;
    Button* copy = kit::PlaceButton(&card->transform(), "CopyJoinCode", "Copiar código",
                                    palette::kBlue, {0, 1}, {18, -8}, {220, 48}, 22);
    BindClick(copy, code, [](RoomCodePanel& r) { r.CopyJoinCode(); });
    code->textoCopiado = kit::PlaceLabel(&card->transform(), "textoCopiado", "", 22, {250, 56},
                                         {150, 48}, TextAnchor::MiddleLeft, palette::kMuted);
    card->SetActive(false);
}

}  // namespace

void BuildOfflineScene(World& world) {
    WorldHud hud = BuildWorldHud(world, "Modo offline", "Voltar");
    auto* back = world.CreateObject("Sistemas")->AddComponent<VoltarMenu>();
    BindClick(hud.menuButton, back, [](VoltarMenu& v) { v.Voltar(); });
    StackPanels(world, hud.canvas, hud.pauseMenu);
}

void BuildOnlineScene(World& world) {
    WorldHud hud = BuildWorldHud(world, "Sala online", "GoToMenu", false);
    AddOnlineRoom(world, hud.canvas, hud.menuButton);
    AddOnlineReplication(world, hud.canvas);  // city spawner, walkers, chat
    AddRelayWorldObjects(world);              // the room browser's relay start, at scene position 2
    StackPanels(world, hud.canvas, hud.pauseMenu);
}

}  // namespace boleia

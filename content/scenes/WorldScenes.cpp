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

Transform* BuildWorldHud(World& world, const char* title) {
    AddMoneyLedger(world);
    content::AddMapWorld(world);
    world.CreateObject("LigacoesVeiculo")->AddComponent<VehicleSceneLinks>();
    GameObject* canvasObject = CreateCanvas(world, "HudCanvas");
    Transform* canvas = &canvasObject->transform();
    AddDrivingHud(world, canvas);
    // The driving cameras show the world, not the minimap's route ribbon.
    for (Camera* camera : world.FindObjectsOfType<Camera>(true))
        if (camera->CompareTag("MainCamera")) {
            camera->cullingMask &= ~kMiniMapLayerBit;
            camera->farClipPlane = std::max(camera->farClipPlane, 1500.f);
        }
    AddMinimap(world, canvas);
    AddSpawnPanel(world, canvas);
    Text* heading =
        CreateText(canvas, "Titulo", title, 40, TextAnchor::MiddleLeft, palette::kAccent);
    heading->bold = true;
    Rect(*heading)->SetAnchored({0, 0}, {40, 20}, {800, 60}, {0, 0});
    // Centred at the top: the driving HUD keeps the corners.
    Rect(*AddBalanceLabel(canvas))->SetAnchored({0.5f, 0}, {0, 20}, {300, 56}, {0.5f, 0});

    Button* open = CreateButton(canvas, "AbrirPainel", "Finanças");
    Rect(*open)->SetAnchored({0, 1}, {40, -30}, {260, 84}, {0, 1});

    GameObject* holder = world.CreateObject("Financas", canvas);
    Rect(*holder)->SetStretch(120, 110, 120, 140);
    UIFinancas* panel = AddFinancePanel(&holder->transform(), false);
    Button* close = CreateButton(&panel->transform(), "FecharPainel", "Fechar");
    Rect(*close)->SetAnchored({1, 0}, {-24, 24}, {200, 64}, {1, 0});
    BindClick(open, panel, [](UIFinancas& f) { f.AbrirPainel(); });
    BindClick(close, panel, [](UIFinancas& f) { f.FecharPainel(); });
    panel->gameObject().SetActive(false);

    // Settings over the world: graphics, music, mirror and the way back to the menu.
    Button* openSettings = CreateButton(canvas, "AbrirAjustes", "Ajustes", {0.3f, 0.32f, 0.36f, 1});
    Rect(*openSettings)->SetAnchored({0, 1}, {560, -30}, {220, 84}, {0, 1});
    GameObject* settings = CreatePanel(canvas, "PainelAjustes", {0, 0, 0, 0.55f}, 0);
    GameObject* card = world.CreateObject("Cartao", &settings->transform());
    Rect(*card)->SetStretch(120, 80, 120, 80);
    AddSettingsPanel(&card->transform());
    Button* closeSettings = CreateButton(&settings->transform(), "FecharAjustes", "Fechar");
    Rect(*closeSettings)->SetAnchored({1, 0}, {-130, 90}, {200, 64}, {1, 0});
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
    return canvas;
}

// The button back to the menu, bottom left beside the finance button.
Button* MenuButton(Transform* canvas, const char* name) {
    Button* menu = CreateButton(canvas, name, "Menu", {0.3f, 0.32f, 0.36f, 1});
    Rect(*menu)->SetAnchored({0, 1}, {320, -30}, {220, 84}, {0, 1});
    return menu;
}

// The online world's own pieces: the watchers that bring everybody back to the menu, the
// hosted room's heartbeat, the player counter and the host's join code.
void AddOnlineRoom(World& world, Transform* canvas) {
    GameObject* sala = world.CreateObject("SalaOnline");
    sala->AddComponent<LobbyHeartbeat>();
    auto* watcher = sala->AddComponent<AutoDisconnect>();
    sala->AddComponent<HostExitDetector>();
    world.CreateObject("DepuradorRede")->AddComponent<NetworkShutdownDebugger>();
    // Leaving shuts the network down; the watchers then load the menu (and a host's room goes).
    BindClick(MenuButton(canvas, "GoToMenu"), watcher, [](AutoDisconnect& a) { a.GoToMenu(); });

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
    Transform* canvas = BuildWorldHud(world, "Modo offline");
    auto* back = world.CreateObject("Sistemas")->AddComponent<VoltarMenu>();
    BindClick(MenuButton(canvas, "Voltar"), back, [](VoltarMenu& v) { v.Voltar(); });
}

// Until the online spawners come, the place panel puts the player's own vehicle on the map.
void BuildOnlineScene(World& world) {
    AddOnlineRoom(world, BuildWorldHud(world, "Sala online"));
}

}  // namespace boleia

// The two worlds, offline and online: the map, the ledger and balance, the driving HUD with
// its minimap, the freight jobs with their panels, the finance and settings panels and the
// way back to the menu.
#include "content/freight/ClimateHud.h"
#include "content/freight/FreightPanels.h"
#include "content/freight/FreightWorld.h"
#include "content/freight/RidePanels.h"
#include "content/freight/RideWorld.h"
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
#include "platform/minimap/minimap_camera.h"
#include "replication/VehicleSceneLinks.h"

namespace boleia {

namespace {

void BuildWorldHud(World& world, const char* title, bool offline) {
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
    if (offline) AddSpawnPanel(world, canvas);
    Text* heading =
        CreateText(canvas, "Titulo", title, 40, TextAnchor::MiddleLeft, palette::kAccent);
    heading->bold = true;
    Rect(*heading)->SetAnchored({0, 0}, {40, 20}, {800, 60}, {0, 0});
    // Centred at the top: the driving HUD keeps the corners.
    Rect(*AddBalanceLabel(canvas))->SetAnchored({0.5f, 0}, {0, 20}, {300, 56}, {0.5f, 0});

    GameObject* systems = world.CreateObject("Sistemas");
    auto* back = systems->AddComponent<VoltarMenu>();

    Button* open = CreateButton(canvas, "AbrirPainel", "Finanças");
    Rect(*open)->SetAnchored({0, 1}, {40, -30}, {260, 84}, {0, 1});
    Button* menu = CreateButton(canvas, "Voltar", "Menu", {0.3f, 0.32f, 0.36f, 1});
    Rect(*menu)->SetAnchored({0, 1}, {320, -30}, {220, 84}, {0, 1});
    BindClick(menu, back, [](VoltarMenu& v) { v.Voltar(); });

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
    AddScreenshotTaker(world);
}

}  // namespace

void BuildOfflineScene(World& world) {
    BuildWorldHud(world, "Modo offline", true);
}
void BuildOnlineScene(World& world) {
    BuildWorldHud(world, "Sala online", false);
}

}  // namespace boleia

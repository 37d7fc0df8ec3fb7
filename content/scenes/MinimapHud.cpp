// Scene pieces of the minimap: corner map, full-screen map and the GPS route objects.
#include "content/scenes/MinimapHud.h"

#include "jobs/SetMiniMap.h"
#include "platform/minimap/minimap.h"
#include "platform/ui/ui.h"

namespace boleia {

void AddMinimap(World& world, Transform* canvas) {
    // [SECTION] Corner map, below the balance label at the top-right.
    GameObject* corner = world.CreateObject("MiniMap", canvas);
    corner->tag = kMiniMapRenderTag;
    Rect(*corner)->SetAnchored({0, 0}, {24, 90}, {240, 240}, {0, 0});
    GameObject* frame =
        CreatePanel(&corner->transform(), "Moldura", {0.02f, 0.03f, 0.05f, 0.9f}, 18);
    Rect(*frame)->SetStretch();
    frame->GetComponent<Image>()->raycastTarget = false;
    GameObject* picture = world.CreateObject("Imagem", &frame->transform());
    Rect(*picture)->SetStretch(6, 6, 6, 6);
    auto* image = picture->AddComponent<Image>();
    image->cornerRadius = 14;
    image->raycastTarget = false;
    // The vehicle's arrow: the camera turns with the vehicle, so it always points up.
    Text* arrow = CreateText(&frame->transform(), "Seta", "▲", 26, TextAnchor::MiddleCenter,
                             {1.0f, 0.82f, 0.2f, 1});
    Rect(*arrow)->SetAnchored({0.5f, 0.5f}, {0, 0}, {40, 40});
    auto* renderer = corner->AddComponent<MiniMapRenderer>();
    renderer->display = image;
    Button* open =
        CreateButton(&corner->transform(), "Mapa", "Mapa", {0.16f, 0.42f, 0.78f, 0.95f}, 22);
    Rect(*open)->SetAnchored({1, 1}, {0, 8}, {110, 44}, {1, 0});

    // [SECTION] Full-screen map, on a canvas of its own above the HUD: nothing of the driving
    // screen draws over it or takes its touches.
    GameObject* mapCanvas = CreateCanvas(world, "MapaCanvas", kFullMapSortingOrder);
    GameObject* full =
        CreatePanel(&mapCanvas->transform(), "MapaCompleto", {0.02f, 0.03f, 0.05f, 1}, 0);
    Rect(*full)->SetStretch();
    GameObject* chartObject = world.CreateObject("Carta", &full->transform());
    Rect(*chartObject)->SetStretch();
    auto* chart = chartObject->AddComponent<MiniMapChart>();
    chartObject->AddComponent<MiniMapChartInput>();
    Text* title = CreateText(&full->transform(), "Titulo", "Mapa", 34, TextAnchor::MiddleLeft,
                             {0.12f, 0.13f, 0.15f, 1});
    title->bold = true;
    Rect(*title)->SetAnchored({0, 0}, {32, 20}, {300, 56}, {0, 0});
    Button* close = CreateButton(&full->transform(), "Fechar", "Fechar");
    Rect(*close)->SetAnchored({1, 0}, {-24, 24}, {200, 64}, {1, 0});

    GameObject* viewObject = world.CreateObject("MiniMapFullView", canvas);
    Rect(*viewObject)->sizeDelta = {0, 0};
    auto* view = viewObject->AddComponent<MiniMapFullView>();
    view->panel = full;
    view->chart = chart;
    BindClick(open, view, [](MiniMapFullView& v) { v.Open(); });
    BindClick(close, view, [](MiniMapFullView& v) { v.Close(); });
    full->SetActive(false);

    // [SECTION] GPS route: drawn while active, started by the jobs through SetMiniMap.
    GameObject* routeObject = world.CreateObject("RotaGPS");
    auto* route = routeObject->AddComponent<MiniMapRoute>();
    chart->route = route;
    GameObject* gps = world.CreateObject("GPS");
    auto* set = gps->AddComponent<SetMiniMap>();
    set->Rota = route;
    routeObject->SetActive(false);
}

}  // namespace boleia

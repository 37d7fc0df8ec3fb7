// The place menu of the offline world: start points in every city and their buttons.
#include "content/scenes/SpawnPanel.h"

#include <cmath>

#include "content/kit/UiKit.h"
#include "content/vehicles/GameVehicles.h"
#include "platform/core/log.h"
#include "platform/ui/ui.h"
#include "replication/TruckSpawner.h"

namespace boleia {

// Gives one place per city, in the map's order, so a map without cities yields an empty list.
std::vector<SpawnPlace> SpawnPlacesFor(const content::MapData& map) {
    float laneWidth = 3.5f;
    // A map whose street profile is not found keeps the 3.5 width, which puts the start 1.75 east
    // of the centre line.
    if (const content::RoadProfileData* street = map.FindProfile(map.cityStreets))
        laneWidth = street->laneWidth;
    std::vector<SpawnPlace> places;
    for (const content::CityData& c : map.cities) {
        // The middle north-south street, half a block south of the middle east-west one: clear
        // of the crossings and of the depot sites, which stand elsewhere on the grid.
        float streetX = -c.width() * 0.5f + std::floor(float(c.blocksX) * 0.5f) * c.blockSize;
        // The floor keeps an odd block count on a grid line: with a depth of 400 and 5 blocks of
        // 80, -200 + 2 × 80 = -40, and the start half a block south is at -80.
        float crossZ = -c.depth() * 0.5f + std::floor(float(c.blocksZ) * 0.5f) * c.blockSize;
        SpawnPlace p;
        p.nome = c.name;
        // Driving north (+Z) the right-hand lane lies east (+X) of the centre line.
        p.position =
            c.center + Vector3(streetX + laneWidth * 0.5f, 0.3f, crossZ - c.blockSize * 0.5f);
        // The rotation stays at identity, which faces +Z and so matches the lane chosen above.
        places.push_back(p);
    }
    return places;
}

// Both loads come before any object is created, so a failure returns null and leaves the world and
// canvas unchanged.
TruckSpawner* AddSpawnPanel(World& world, Transform* canvas) {
    std::optional<content::MapData> map = content::LoadDefaultMapData();
    std::shared_ptr<VehicleCatalogSO> catalog = content::LoadGameCatalog();
    if (!map || !catalog) {
        Log::Error("[SPAWNER] Sem mapa ou catálogo: o menu de locais não foi montado");
        return nullptr;
    }
    world.BeginBuild();
    GameObject* points = world.CreateObject("LocaisSpawn");
    GameObject* spawnerObject = world.CreateObject("TruckSpawner");
    auto* spawner = spawnerObject->AddComponent<TruckSpawner>();
    spawner->catalog = catalog;

    // StackPanels looks this object up by name directly under the canvas; renamed or moved, it
    // would no longer be raised or listed among the modal panels.
    GameObject* menu = world.CreateObject("MenuLocais", canvas);
    menu->layer = kit::kUiLayer;
    Rect(*menu)->SetStretch();
    GameObject* panel = CreatePanel(&menu->transform(), "PainelLocais", palette::kPanel, 18);
    Rect(*panel)->SetAnchored({0.5f, 0.5f}, {0, 0}, {760, 620});
    Text* title = CreateText(&panel->transform(), "Titulo", "Escolha onde começar", 36,
                             TextAnchor::MiddleCenter, palette::kAccent);
    title->bold = true;
    Rect(*title)->SetAnchored({0.5f, 0}, {0, 24}, {700, 56}, {0.5f, 0});

    std::vector<SpawnPlace> places = SpawnPlacesFor(*map);
    const int columns = 2;
    // Five rows fit the panel's 620 height, the last ending at 100 + 4 × 92 + 76 = 544; a sixth
    // would end at 636.
    const float w = 340, h = 76, gap = 16, top = 100;
    for (size_t i = 0; i < places.size(); ++i) {
        const SpawnPlace& place = places[i];
        GameObject* point = world.CreateObject(place.nome, &points->transform());
        point->transform().SetPositionAndRotation(place.position, place.rotation);

        Button* button = CreateButton(&panel->transform(), "Local_" + place.nome, place.nome,
                                      palette::kBlue, 28);
        // Fills row by row: index 3 gives column 1, row 1, so the button sits at x 380, y 192.
        int col = int(i) % columns, row = int(i) / columns;
        Rect(*button)->SetAnchored(
            {0, 0}, {24 + float(col) * (w + gap), top + float(row) * (h + gap)}, {w, h}, {0, 0});
        // Pairs the button with its point by pointer, so the link does not depend on object names.
        spawner->spawnPoints.push_back({place.nome, &point->transform(), button});
    }
    spawner->esse = menu;
    spawner->painelLocais = panel;
    world.EndBuild();
    return spawner;
}

}  // namespace boleia

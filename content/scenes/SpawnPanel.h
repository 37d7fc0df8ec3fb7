// The offline world's place menu: a panel of cities to start in, and the spawner that puts the
// vehicle selected in the shop on a street of the chosen city.
#pragma once

#include <vector>

#include "content/map/MapData.h"
#include "platform/core/world.h"

namespace boleia {

class TruckSpawner;

// A place to start: on the right-hand lane of a north-south street of the city, mid-block,
// facing north, a little above the street.
struct SpawnPlace {
    std::string nome;
    Vector3 position{0};
    Quaternion rotation = QuaternionIdentity();
};
std::vector<SpawnPlace> SpawnPlacesFor(const content::MapData& map);

// Under `canvas`: "MenuLocais" (the place menu, TruckSpawner's `esse`) holding "PainelLocais"
// with a button per city ("Local_<city name>"); in the world, "LocaisSpawn/<city name>" points
// and the "TruckSpawner" with the game's catalog. Returns the spawner (null when the map or
// the catalog cannot be loaded; the reason is logged).
TruckSpawner* AddSpawnPanel(World& world, Transform* canvas);

}  // namespace boleia

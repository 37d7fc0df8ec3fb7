// MapTraffic: the road traffic of the map — the spawner with its models (cars, hatchbacks,
// vans, buses and box trucks in a range of colours, built from boxes), the lamps that follow
// the hour, and the roadside props that traffic and the player meet: falling signs, knock-down
// posts and a vehicle counter on a depot yard.
//
// Objects:
//   Trafego                 TrafficSpawner (0 vehicles until TrafficManager asks) +
//                           TrafficNightLights
//   Map/Placas/Placa<i>     TrafficSign: a kinematic warning sign in a trigger, beside the road
//   Map/Balizas/Baliza<i>   DerrubaPlaca: a striped post on the kerb of a curve
//   Map/Contadores/<depot>  PlayerAreaCounter over a depot yard, with its board "PlacaContador"
#pragma once

#include <vector>

#include "content/map/MapLayout.h"
#include "platform/core/world.h"
#include "platform/traffic/traffic.h"

namespace boleia::content {

constexpr const char* kTrafficName = "Trafego";

// The traffic's models and the paints of their lamps.
std::vector<TrafficModel> MakeTrafficModels(TrafficLampPaints& paints);

// The spawner and its night lights, on a new object "Trafego"; traffic stays off (0 vehicles)
// until a TrafficManager or a test asks for some.
TrafficSpawner* AddMapTraffic(World& world);

// Falling signs and knock-down posts along the highways and a vehicle counter on the first
// depot yards, under `mapRoot`. Returns how many props were placed.
int AddRoadsideProps(GameObject& mapRoot, const MapLayout& layout);

// Both: what the map builder calls once the map's visuals (and their culling) are in place.
void AddMapRoadTraffic(World& world, GameObject& mapRoot, const MapLayout& layout);

}  // namespace boleia::content

// BuildMapWorld: puts the map into a world — road, city and terrain chunks as static
// colliders with their geometry for the renderer, road signs, depot sites and the road graph.
//
// Objects under "Map" (which carries the RoadNetwork):
//   Roads/<highway id>/Chunk<i>  MeshCollider + RoadChunkGeometry, child "Visual"
//   Cities/<city id>             BoxCollider (the flat city plate) + RoadChunkGeometry, "Visual"
//   Terrain/Tile_<i>_<k>         MeshCollider + RoadChunkGeometry, child "Visual"
//   Signs/Sign<i>                RoadSign + post BoxCollider, child "Visual"
//   Depots/<depot id>            DepotSite
// The "Visual" children stay empty until the renderer draws the chunk's geometry there.
#pragma once

#include <string>

#include "content/map/MapData.h"
#include "platform/core/world.h"

namespace boleia::content {

constexpr const char* kMapRootName = "Map";
constexpr int kTerrainTileCells = 10;  // cells of 100 m per terrain tile side

// The game's map from content/data/map; on bad data logs "[MAP] ..." and builds nothing.
void BuildMapWorld(World& world);
// The map from `data`; false with a message (and nothing built) when it does not fit together.
bool BuildMapWorld(World& world, const MapData& data, std::string& error);

}  // namespace boleia::content

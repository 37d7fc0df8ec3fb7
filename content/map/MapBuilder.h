// BuildMapWorld: puts the map into a world — road, city and terrain chunks as static
// colliders with their geometry for the renderer, road signs, depot sites and the road graph.
//
// Objects under "Map" (which carries the RoadNetwork):
//   Roads/<highway id>/Chunk<i>  MeshCollider + RoadChunkGeometry, child "Visual"
//   Cities/<city id>             BoxCollider (the flat city plate) + RoadChunkGeometry, "Visual"
//   Terrain/Tile_<i>_<k>         MeshCollider + RoadChunkGeometry, child "Visual"
//   Signs/Sign<i>                RoadSign + post BoxCollider, child "Visual"
//   Depots/<depot id>            DepotSite
//   Roads/<highway id>/NomeNoMapa  MapMarker with the highway's number (cities and depots
//                                carry theirs on their own objects; MapMarkers)
//   Props/<highway>_<i>/Tree     roadside trees, one group per 400 m (MapVisuals)
//   Placas, Balizas, Contadores  falling signs, knock-down posts, yard counters (MapTraffic)
// and beside it "Trafego", the road traffic's spawner (MapTraffic).
// Every "Visual" child carries its chunk's mesh; cities get "Buildings"; the root carries the
// MapDetailCulling that shows props near the camera only.
#pragma once

#include <string>

#include "content/map/MapData.h"
#include "platform/core/world.h"

namespace boleia::content {

constexpr const char* kMapRootName = "Map";
constexpr const char* kSunName = "Sun";  // the directional light the sky drives
constexpr const char* kSkyName = "Sky";  // SkyCalendar + SkyLighting
constexpr int kTerrainTileCells = 10;    // cells of 100 m per terrain tile side

// The game's map from content/data/map; on bad data logs "[MAP] ..." and builds nothing.
void BuildMapWorld(World& world);
// The map from `data`; false with a message (and nothing built) when it does not fit together.
bool BuildMapWorld(World& world, const MapData& data, std::string& error);

// The world the player drives in: the map, the sky calendar with the lighting that follows
// it ("Sky": SkyCalendar, DayLengthSetting, SkyLighting) and the sun ("Sun": a directional light
// with shadows). The camera is the scene's: the sky paints whichever is tagged "MainCamera".
void AddMapWorld(World& world);

}  // namespace boleia::content

// MapVisuals: what the map looks like — each chunk's mesh on its "Visual" child, city
// buildings, depot yards, trees along the highways and the road signs' boards and letters. Props
// are grouped (per city, per stretch of highway) under a MapDetailCulling on the map root. Meshes
// live in memory only until a renderer draws them, so this runs headless too.
#pragma once

#include "content/map/MapGeometry.h"
#include "content/map/MapLayout.h"
#include "content/map/MapPalette.h"
#include "road/MapDetailCulling.h"

namespace boleia::content {

struct MapVisualCounts {
    int chunks = 0, buildings = 0, trees = 0, signs = 0, yards = 0;
};

// Every RoadChunkGeometry below `root` gets a MeshFilter and MeshRenderer on its "Visual".
int AddChunkVisuals(GameObject& root, MapPalette& palette);
// Buildings on the city blocks, one prop group per city.
int AddCityBuildings(GameObject& root, const MapLayout& layout, MapPalette& palette,
                     MapDetailCulling& culling);
// Each depot yard's paving and bay lines ("Patio" under its depot), kept clear of buildings.
int AddDepotYardVisuals(World& world, GameObject& root, MapPalette& palette,
                        MapDetailCulling& culling);
// Trees and bushes beside the highways, on the terrain, one group per stretch.
int AddRoadsideTrees(World& world, GameObject& root, const MapLayout& layout,
                     const TerrainField& terrain, MapPalette& palette, MapDetailCulling& culling);
// Posts, boards and letters on every RoadSign's "Visual", one group per sign.
int AddSignVisuals(GameObject& root, MapPalette& palette, MapDetailCulling& culling);

// All of the above; the culling behaviour goes on `root`.
MapVisualCounts AddMapVisuals(World& world, GameObject& root, const MapLayout& layout,
                              const TerrainField& terrain);

}  // namespace boleia::content

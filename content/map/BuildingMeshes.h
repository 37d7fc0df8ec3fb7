// BuildingMeshes: the city's buildings and the depots' warehouses as meshes whose walls carry
// tiled UVs — one facade tile per window bay and floor — so windows keep their size on every
// building. Meshes of equal size are shared (and so drawn instanced); sizes are whole floors
// and whole bays.
#pragma once

#include <memory>

#include "platform/render/mesh.h"

namespace boleia::content {

// Submeshes of a building: its upper floors' walls, its ground floor's walls, its roof.
enum BuildingPart { kBuildingUpper = 0, kBuildingGround = 1, kBuildingRoof = 2 };
// Submeshes of a warehouse: cladding, dock doors, roof.
enum WarehousePart { kWarehouseWalls = 0, kWarehouseDoors = 1, kWarehouseRoof = 2 };

// A `widthM` (x) by `depthM` (z) building of `floors` floors (at least 1), centred on the
// origin with its base at y = 0. Cached by size.
std::shared_ptr<Mesh> BuildingMesh(float widthM, float depthM, int floors);

// A warehouse `lengthM` along x and `depthM` along z, `heightM` high, its loading side facing
// +z with `doors` roller doors along it (their sills `dockHeightM` up, at a loading dock's
// height), base at y = 0 and centred on the origin. Cached by its arguments.
std::shared_ptr<Mesh> WarehouseMesh(float lengthM, float depthM, float heightM, int doors,
                                    float dockHeightM);

}  // namespace boleia::content

// MapTextures: the map's surfaces drawn in code — asphalt, kerb stones, grass, dirt, paving,
// building facades with windows, shop fronts and warehouse cladding. Each is a small tile
// that repeats; the ground ones are near-white detail that the palette's colour tints, so a
// surface keeps its colour and gains grain. Made once per process and shared by every
// material; uploaded when a renderer first draws them (built headless too).
#pragma once

#include <memory>

#include "platform/render/image.h"
#include "platform/render/texture.h"

namespace boleia::content {

enum class MapSurface {
    Plain = 0,  // no texture
    Asphalt,
    Kerb,  // stone blocks, every other one painted
    Grass,
    Dirt,
    Paving,     // pavements and yards: slabs with joints
    Facade,     // one window bay of one floor
    ShopFront,  // one bay of a ground floor: shop window, door and awning
    Warehouse,  // corrugated cladding
    DockDoor,   // a loading dock's roller door with its frame
};
constexpr int kMapSurfaceCount = int(MapSurface::DockDoor) + 1;

// Metres one repeat of a ground texture covers (the ground's UVs are world x, z over this).
constexpr float kGroundTileM = 4;
// One facade tile: a window bay this wide and a floor this high.
constexpr float kFacadeBayM = 3, kFloorM = 3.2f;

// The pixels of a surface's tile (`side` x `side`), the same for the same seed.
render::Image MakeMapSurfaceImage(MapSurface surface, int side = 128, uint32_t seed = 7);
// The shared texture of a surface (repeating, mipmapped); null for Plain.
std::shared_ptr<render::Texture> MapSurfaceTexture(MapSurface surface);

}  // namespace boleia::content

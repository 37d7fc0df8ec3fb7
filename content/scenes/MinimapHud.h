// The minimap on the driving screen: the corner map (object tagged "MiniMapRender"), its
// full-screen map, and the GPS route with its SetMiniMap. The vehicle brings the camera
// (a MiniMapCamera); its spawn wiring points the renderer and SetMiniMap at it.
#pragma once

#include "platform/core/world.h"

namespace boleia {

// Above every canvas of the game but the ads' overlay.
constexpr int kFullMapSortingOrder = 1000;

// Builds, under `canvas`: "MiniMap" (MiniMapRenderer, "Moldura/Imagem" the picture, "Mapa"
// the button that opens the full map) and "MiniMapFullView"; as scene roots: "MapaCanvas"
// with "MapaCompleto" (full-screen, closed: "Carta" the drawn map, "Fechar"), "RotaGPS"
// (MiniMapRoute, inactive) and "GPS" (SetMiniMap).
void AddMinimap(World& world, Transform* canvas);

}  // namespace boleia

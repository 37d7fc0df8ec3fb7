// The minimap package: an overhead camera carried by the vehicle (MiniMapCamera) drawing into
// a picture, the on-screen minimap on the object tagged "MiniMapRender" (MiniMapRenderer), the
// GPS route along the road graph (MiniMapRoute), the full-screen map (MiniMapFullView drawing a
// MiniMapChart) and the places it marks (MapMarker).
#pragma once

#include "platform/minimap/map_marker.h"
#include "platform/minimap/minimap_camera.h"
#include "platform/minimap/minimap_chart.h"
#include "platform/minimap/minimap_full_view.h"
#include "platform/minimap/minimap_renderer.h"
#include "platform/minimap/minimap_route.h"

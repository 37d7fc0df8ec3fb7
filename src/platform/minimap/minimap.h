// The minimap package: an overhead camera carried by the vehicle (MiniMapCamera) drawing into
// a picture, the on-screen minimap on the object tagged "MiniMapRender" (MiniMapRenderer), the
// GPS route along the road graph (MiniMapRoute) and the full-screen map (MiniMapFullView).
#pragma once

#include "platform/minimap/minimap_camera.h"
#include "platform/minimap/minimap_full_view.h"
#include "platform/minimap/minimap_renderer.h"
#include "platform/minimap/minimap_route.h"

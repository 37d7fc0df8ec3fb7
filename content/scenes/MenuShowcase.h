// The menu's 3D background: a truck built from primitives turning slowly on a turntable, lit
// by a low sun with shadows, headlights and beacon on, seen by the menu camera.
#pragma once

#include <memory>

#include "platform/core/world.h"

namespace boleia {

// Builds the showcase into the current scene. Reuses the camera tagged "MainCamera" when there
// is one (the menu's "MenuCamera", whose lens shift the tabs glide), else makes one. Call it
// after the menu's canvas exists: the flat painted backdrop ("MenuCanvas/Fundo") is switched
// off, since the 3D view replaces it. Also adds a "Global Volume" post-processing volume,
// switched off (the settings panel turns it on).
void AddMenuShowcase(World& world);

// The meshes and materials of the showcase truck. Trucks built from one kit share them, so
// the renderer draws each part of all of them with one instanced call.
struct ShowcaseTruckKit;
std::shared_ptr<const ShowcaseTruckKit> MakeShowcaseTruckKit();

// A box truck (cab, chassis, box body, six wheels, lamps, mirrors, beacon) of about
// 2.6 x 3.9 x 8 m, nose towards +Z, wheels on y = 0, under `parent`. Returns its root.
GameObject* BuildShowcaseTruck(World& world, Transform* parent, const ShowcaseTruckKit& kit);

}  // namespace boleia

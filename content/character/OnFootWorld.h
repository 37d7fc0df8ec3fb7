// The driver on foot in the world scenes: the walking character and its camera, the door
// logic, the on-foot and photo-mode controls on the HUD, the flying photo camera, colliders
// for the city buildings and a few wandering people in the cities.
#pragma once

#include "platform/core/world.h"

namespace boleia::content {

inline constexpr int kPlayerLayer = 13;    // the walker's capsule
inline constexpr int kBuildingLayer = 12;  // building blocks: only the walker bumps into them

void AddOnFootWorld(World& world, Transform* canvas);
// The cab's people on a vehicle template: the seated driver model and the hands on the wheel.
void AddCabDriver(GameObject& vehicleRoot);
// The driver's commands (walk-to); once per run.
void RegisterOnFootCommands();

}  // namespace boleia::content

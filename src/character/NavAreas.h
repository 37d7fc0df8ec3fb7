// NavAreas: the walkers' navigation meshes, built from the static geometry of the scene
// (ground, roads, city plates, building blocks) one square area at a time, when a walker
// first needs it. Vehicles and other moving bodies are left out.
#pragma once

#include <string>

#include "platform/nav/nav.h"

namespace boleia {

inline constexpr float kNavAreaSizeM = 120;

// Makes sure a mesh covers `centre`; false with *error when none could be built there.
bool EnsureNavArea(World& world, const Vector3& centre, std::string* error = nullptr);

}  // namespace boleia

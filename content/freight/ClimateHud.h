// The seasons of a game world and their read-out on the driving HUD:
//   "Estacoes"               SeasonSystem over the sky's calendar, with the region of every city
//   <canvas>/LeituraClima    the clock, season and temperature beside the balance (LeituraClima)
//   <canvas>/.../ToggleClima in the settings card (when given): shows or hides the read-out
#pragma once

#include "jobs/LeituraClima.h"

namespace boleia::content {

// Adds both to `world` (whose map and sky are built); `settingsCard` may be null.
SeasonSystem* AddSeasonSystem(World& world, Transform* canvas, Transform* settingsCard);

}  // namespace boleia::content

// The truck's switches on the driving screen, so that a phone player needs no key for anything:
// a row "BotoesVeiculo" just above the dashboard icons with "ToggleIndicatorsLeft",
// "ToggleIndicatorsAll" (hazard), "ToggleIndicatorsRight", "CycleLights" and "ToggleEngine"
// (each above the icon that shows its state), and "DetachTrailer" right of the instrument
// cluster. Each button is named after the VehicleButtons operation it calls.
#pragma once

#include "platform/core/world.h"

namespace boleia {

class VehicleButtons;

// Builds the buttons under `controls` (the driving controls' root, "ControlesMoveis") and the
// VehicleButtons behaviour on the row.
VehicleButtons* AddVehicleButtons(World& world, Transform* controls);

}  // namespace boleia

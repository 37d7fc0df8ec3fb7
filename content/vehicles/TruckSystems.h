// The truck systems every vehicle and trailer template carries: a Luzes on each lamp (with the
// high-beam and brake lamps beside the head and tail lamps), LuzesDistancia for its beams,
// PainelEmission for the cluster's glow, an AxleSuspensionController over its wheel mounts,
// and on drivable vehicles the Giroflex roof beacon and VehicleCondition. Also the driving
// screen's pieces of these systems: the dashboard icons (LightsIndicator) and the suspension
// panel (SuspensaoUIDinamica) with the button that opens it.
#pragma once

#include <optional>
#include <string>

#include "content/vehicles/VehicleTemplates.h"

namespace boleia {
class VehicleCondition;
}

namespace boleia::content {

// Adds the systems to a template's root once its model is built (`def` is its definition).
void AddTruckSystems(GameObject& root, const VehicleDefinition& def);

// The three condition values a vehicle starts with, 0 to 100.
struct ConditionValues {
    float motor = 100, freio = 100, cambio = 100;
};
// The values content/data/vehicle_condition.json gives the vehicle called `vehicleName` (its
// definition's "name"); 100 each when it lists none. Bad data is logged and gives 100 each.
ConditionValues ConditionFor(const std::string& vehicleName);
// Sets a vehicle's three condition values (each clamped to 0..100): the scene's way to place a
// worn vehicle. False when the vehicle has no VehicleCondition.
bool SetVehicleCondition(GameObject& vehicle, const ConditionValues& values);

// The driving screen's dashboard icons "PainelLuzes" ("SetaEsquerda", "SetaDireita", "Alerta",
// "Motor", "Farol") and the suspension panel "PainelSuspensao" opened by "AbrirSuspensao" and
// closed by "FecharSuspensao", over `canvas`.
void AddTruckSystemsHud(World& world, Transform* canvas);

}  // namespace boleia::content

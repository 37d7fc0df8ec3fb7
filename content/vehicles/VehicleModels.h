// Visual models of the vehicles and trailers, built from boxes and cylinders around the
// physics parts of each template: cab, chassis, body, wheels, lamps, mirrors, beacon, a seated
// driver with hands on the wheel, and the named points the cameras and rides look for.
//
// Points every drivable model gets (children of the root):
//   "PivotCam"        what the orbit camera looks at, mid-body at roof height
//   "CamInterna"      the driver's eyes, for the cab view
//   "Hands"           one child "Maos" with both hands on the steering wheel; starts
//                     inactive (the cab view shows it)
//   "Driver"          the seated driver's body, on the shell layer (seen from outside only)
//   "PassengerPivot"  the passenger seat, beside the driver
// Lamps under "Luzes": "FarolEsquerdo"/"FarolDireito" (each with a "Luz" spot light, off),
// "LanternaEsquerda"/"LanternaDireita", "SetaDianteiraEsquerda"... and the roof "Giroflex".
// Job loads, hidden until a freight job shows them (found by name below the body): the dump
// truck's "CargaEntulho", the box truck's "CargaCaixas", the bus's "CargaPassageiros" and the
// cars' "CargaBagagem" (a roof rack with parcels).
// Each lamp group has its own material (named as the group) so a lights behaviour can switch
// its emission: "Farol", "Lanterna", "Seta", "Re", "Giroflex".
#pragma once

#include <string>

#include "content/vehicles/VehicleTemplates.h"

namespace boleia::content {

// The outside of the cab and body: the cab camera hides this layer (its culling mask without
// 1 << kVehicleShellLayer) so the driver sees the dashboard and the road, not the roof.
inline constexpr int kVehicleShellLayer = 9;
// Everything else a vehicle shows (chassis, wheels, lamps, interior).
inline constexpr int kVehicleLayer = 8;

// The body a trailer shows: what it carries decides its look.
enum class TrailerBody {
    Bau,          // closed box: boxes, drinks, vegetables
    Frigorifico,  // insulated box with a cooling unit: meat
    Graneleiro,   // open-top grain walls under a tarp: grain
    Madeira,      // flat bed with stakes and a load of logs: timber
    Carretinha,   // small open car trailer
};

// The model for a definition's `kind` ("tractor", "dump", "box", "bus", "car", "car_towing";
// trailers "semitrailer", "car_trailer" with `body`). Meshes and materials are made once per
// builder and shared by every instance it builds, so a fleet draws with instanced calls.
VisualBuilder MakeVehicleVisual(const std::string& kind, TrailerBody body = TrailerBody::Bau);

}  // namespace boleia::content

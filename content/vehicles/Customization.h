// The customization a vehicle template carries: paint slots (picture panels on the cab sides,
// the box and trailer sides, the bus and car bodies), accessories, and the seated driver's
// skin, with their sync behaviours. Added after the model is built (parts found by name).
//
// Paint panels are thin quads a little proud of the body, in the body's own material until
// painted. Their texture coordinates put a picture upright and filling the side as seen from
// outside: u runs from the front to the rear on the left side (-X) and from the rear to the
// front on the right side (+X), v from the bottom up.
#pragma once

#include <memory>

#include "content/vehicles/VehicleTemplates.h"
#include "platform/render/mesh.h"

namespace boleia::content {

// Slots, accessories and skins for the model of `d` under `root` (skips what the model lacks).
void AddCustomization(GameObject& root, const VehicleDefinition& d);

// A side panel mesh: `lengthM` along Z, `heightM` along Y, centred on the origin, facing
// `side` (-1 left, +1 right) along X.
std::shared_ptr<Mesh> PaintPanelMesh(float lengthM, float heightM, float side);

}  // namespace boleia::content

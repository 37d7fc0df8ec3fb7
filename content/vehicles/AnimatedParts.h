// The truck systems a vehicle template carries beside its model: the moving parts and their
// buttons (AnimationsController with its network half on drivable vehicles, OpenDoors on
// trailers), the extra engine sounds, the fan and the shaking parts, the "stopped" lamp, the
// centre of mass marker, the live mirrors, the antenna, the air and electric lines to the
// trailer and the mud flaps. Each piece is wired only when the model has the parts it needs
// (found by name), so a plain model gets only what fits it.
#pragma once

#include "content/vehicles/VehicleTemplates.h"

namespace boleia::content {

// After the model of a drivable vehicle (`d.kind` says which groups it gets).
void AddAnimatedParts(GameObject& root, const VehicleDefinition& d);
// After the model of a trailer.
void AddTrailerAnimatedParts(GameObject& root, const VehicleDefinition& d);

}  // namespace boleia::content

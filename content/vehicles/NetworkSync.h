// The online parts of the vehicle templates: what lets a vehicle or a trailer live in an
// online room as a network object, moved by its owner and looked after on the other devices.
//
// Drivable vehicle: NetworkObject, OwnerNetworkTransform, BasicTruckSync (steered wheel models
// as steerWheels, all others as driveWheels), OnlineObjectManager (the spawn wiring switched
// on offline and for the owner; the hitch and the minimap camera off on other players' copies;
// the body frozen there), PlayerIdentity and a name tag ("EtiquetaNome") over the cab.
// Trailer: OwnerNetworkTransform, TrailerOwnershipColliders (the trailer component and the
// coupling point are owner-only scripts) and CargaSyncAuto over the trailer's load models
// ("Carga" children, when the body has them). The cargo trailers of the freight jobs carry the
// network object (content/freight).
#pragma once

#include "content/vehicles/VehicleTemplates.h"

namespace boleia::content {

void AddVehicleNetworkSync(GameObject& root, const VehicleDefinition& def);
void AddTrailerNetworkSync(GameObject& root, const VehicleDefinition& def);

}  // namespace boleia::content

// CheckVehicleMovement: shows an object while the vehicle stands still.
#include "truck/CheckVehicleMovement.h"

namespace boleia {

void CheckVehicleMovement::Start() {
    vehicleRigidbody = GetComponent<Rigidbody>();
}

void CheckVehicleMovement::Update() {
    GameObject* shown = objectToDisable.get();
    Rigidbody* body = vehicleRigidbody.get();
    if (!shown || !body) return;
    const bool still = !(glm::length(body->velocity()) > minVelocity);
    if (shown->activeSelf() != still) shown->SetActive(still);
}

}  // namespace boleia

// CheckVehicleMovement: an object shown only while the vehicle stands still (its body no
// faster than minVelocity).
#pragma once

#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace boleia {

class CheckVehicleMovement : public Behaviour {
public:
    Ref<GameObject> objectToDisable;
    Ref<Rigidbody> vehicleRigidbody;  // the body on this object, taken when it first runs
    float minVelocity = 0.1f;         // m/s

    void Start() override;
    void Update() override;

    BOLEIA_FIELDS(CheckVehicleMovement, objectToDisable, vehicleRigidbody, minVelocity)
};

}  // namespace boleia

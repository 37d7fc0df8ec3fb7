// CenterOfMass: keeps the rigid body's centre of mass on a marker, every physics step.
#pragma once

#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace boleia {

class CenterOfMass : public Behaviour {
public:
    Ref<Transform> com;  // the marker
    Ref<Rigidbody> rb;

    void FixedUpdate() override;

    BOLEIA_FIELDS(CenterOfMass, com, rb)
};

}  // namespace boleia

// TrafficSign: a sign that stands still, held by its kinematic body, until the player's
// vehicle drives into its trigger; then it falls under physics as a solid object. Once only.
#pragma once

#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace boleia {

class TrafficSign : public Behaviour {
public:
    Ref<Rigidbody> rb;              // taken from its object when created
    Ref<Collider> triggerCollider;  // its collider, a trigger until it falls
    bool hasFallen = false;

    void Awake() override;
    void OnTriggerEnter(Collider& other) override;
    bool WantsFrameHooks() const override { return false; }

    BOLEIA_FIELDS(TrafficSign, rb, triggerCollider, hasFallen)
};

}  // namespace boleia

// TrafficSign: falls when the player's vehicle hits it.
#include "road/TrafficSign.h"

#include "core/GameNames.h"

namespace boleia {

void TrafficSign::Awake() {
    rb = GetComponent<Rigidbody>();
    triggerCollider = GetComponent<Collider>();
    if (Rigidbody* body = rb.get()) {
        body->isKinematic = true;
        body->useGravity = false;
    }
}

namespace {
// The player's vehicle: tagged on the collider's object or on its body's (the vehicle's root).
bool IsPlayerVehicle(Collider& c) {
    if (c.gameObject().CompareTag(names::kTruck)) return true;
    Rigidbody* rb = c.attachedRigidbody();
    return rb && rb->gameObject().CompareTag(names::kTruck);
}
}  // namespace

void TrafficSign::OnTriggerEnter(Collider& other) {
    if (hasFallen || !IsPlayerVehicle(other)) return;
    hasFallen = true;
    if (Rigidbody* body = rb.get()) {
        body->isKinematic = false;
        body->useGravity = true;
        body->WakeUp();
    }
    if (Collider* c = triggerCollider.get()) c->isTrigger = false;
}

}  // namespace boleia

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

void TrafficSign::OnTriggerEnter(Collider& other) {
    if (hasFallen || !other.gameObject().CompareTag(names::kTruck)) return;
    hasFallen = true;
    if (Rigidbody* body = rb.get()) {
        body->isKinematic = false;
        body->useGravity = true;
        body->WakeUp();
    }
    if (Collider* c = triggerCollider.get()) c->isTrigger = false;
}

}  // namespace boleia

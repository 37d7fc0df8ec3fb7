// DerrubaPlaca: knocked down by a hit of at least `forca`.
#include "road/DerrubaPlaca.h"

namespace boleia {

void DerrubaPlaca::OnCollisionEnter(const Collision& collision) {
    if (caiu || collision.relativeSpeed() < forca) return;
    caiu = true;
    Rigidbody* body = GetComponent<Rigidbody>();
    if (!body) body = gameObject().AddComponent<Rigidbody>();
    body->isKinematic = false;
    body->useGravity = true;
    body->WakeUp();
}

}  // namespace boleia

// CenterOfMass: the body's centre of mass follows its marker.
#include "truck/CenterOfMass.h"

namespace boleia {

void CenterOfMass::FixedUpdate() {
    Transform* marker = com.get();
    Rigidbody* body = rb.get();
    if (!marker || !body) return;
    // A marker right below this object gives its own local position exactly: the body is
    // rebuilt only when the point really moves, not for rounding.
    const Vector3 local = marker->parent() == &transform()
                              ? marker->localPosition
                              : transform().InverseTransformPoint(marker->position());
    if (glm::length(local - body->centerOfMass()) > 1e-5f) body->SetCenterOfMass(local);
}

}  // namespace boleia

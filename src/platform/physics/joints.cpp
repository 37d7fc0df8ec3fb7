// Configurable joints on Bullet's six-axis spring constraint (used without springs).
#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/physics/physics_internal.h"

namespace boleia::detail {

namespace {
using Motion = ConfigurableJointMotion;

// Flattens what the constraint is built from into floats, so SyncJoints can spot a change with one
// comparison. Addresses are cut into 24-bit pieces because a float holds whole numbers exactly
// only up to 2^24. The Bullet body addresses are included, so a replaced body also forces a
// rebuild.
JointKeyData JointKey(const ConfigurableJoint& j, const void* a, const void* b) {
    auto motion = [](Motion m) { return float(int(m)); };
    return {float(reinterpret_cast<uintptr_t>(a) & 0xffffff),
            float(reinterpret_cast<uintptr_t>(b) & 0xffffff),
            float((reinterpret_cast<uintptr_t>(a) >> 24) & 0xffffff),
            float((reinterpret_cast<uintptr_t>(b) >> 24) & 0xffffff),
            j.anchor.x,
            j.anchor.y,
            j.anchor.z,
            j.connectedAnchor.x,
            j.connectedAnchor.y,
            j.connectedAnchor.z,
            j.axis.x,
            j.axis.y,
            j.axis.z,
            j.secondaryAxis.x,
            j.secondaryAxis.y,
            j.secondaryAxis.z,
            motion(j.xMotion),
            motion(j.yMotion),
            motion(j.zMotion),
            motion(j.angularXMotion),
            motion(j.angularYMotion),
            motion(j.angularZMotion),
            j.linearLimit.limit,
            j.lowAngularXLimit.limit,
            j.highAngularXLimit.limit,
            j.angularYLimit.limit,
            j.angularZLimit.limit,
            float(j.enableCollision),
            float(j.configuredInWorldSpace)};
}

// The angular range an axis may move through, radians (free counts as a full turn).
float Range(Motion m, float lo, float hi) {
    // Used only to compare axes. The free value lies just above 2π (about 6.283), so a limited
    // axis of up to 360° never ranks as wider than a free one. Limits of -30 and 45 give 75°,
    // about 1.31 rad.
    if (m == Motion::Locked) return 0;
    if (m == Motion::Free) return 6.3f;
    return glm::radians(std::abs(hi - lo));
}
}  // namespace

// The constraint leaves the world before it is destroyed, as the world keeps a plain pointer to
// it. The bound flag is left alone, so a rebuild does not count as a new binding.
void PhysicsImpl::ReleaseJoint(JointState& js) {
    if (js.constraint) {
        world->removeConstraint(js.constraint.get());
        js.constraint.reset();
    }
    js.a = js.b = nullptr;
    js.key = {};
}

void PhysicsImpl::SyncJoints() {
    for (auto& up : joints) {
        JointState& js = *up;
        ConfigurableJoint* j = js.joint;
        if (!j) continue;
        Rigidbody* own = j->gameObject().GetComponent<Rigidbody>();
        BodyState* a = own ? own->state_ : nullptr;
        Rigidbody* other = j->connectedBody.get();
        BodyState* b = other ? other->state_ : nullptr;
        // A connected body that is set but not yet in the world makes the joint unusable; it does
        // not fall back to the world. A joint from a body to itself is refused too.
        bool usable = j->isActiveAndEnabled() && a && a->body && a->inWorld &&
                      (!other || (b && b->body && b->inWorld)) && a != b;
        if (!usable) {
            if (js.constraint) ReleaseJoint(js);
            js.boundTo = other;
            // Clearing the flag makes the joint bind afresh, from the pose of that moment, once it
            // is usable again.
            js.bound = false;
            continue;
        }
        // Runs only on a new binding. A later rebuild for a changed limit or axis skips it, so the
        // connected anchor stays where it was.
        if (other != js.boundTo || !js.bound) {
            // Binding to a new body: the connected anchor is where the anchor is now.
            if (j->autoConfigureConnectedAnchor) {
                Vector3 world = j->WorldAnchor();
                j->connectedAnchor =
                    other ? other->transform().InverseTransformPoint(world) : world;
            }
            js.boundTo = other;
            js.bound = true;
        }
        // Taken after the binding step, which may write connectedAnchor; an earlier key would
        // differ at the next step and cause a needless rebuild.
        JointKeyData key = JointKey(*j, a->body.get(), b ? b->body.get() : nullptr);
        if (js.constraint && key == js.key) continue;
        // Has to come before the assignments below, because ReleaseJoint clears key, a and b.
        if (js.constraint) ReleaseJoint(js);
        js.key = key;
        js.a = a;
        js.b = b;

        // The joint frame in world space: primary axis, secondary axis, their cross product.
        Quaternion objRot = j->transform().rotation();
        Vector3 x = glm::length(j->axis) > 1e-6f ? glm::normalize(j->axis) : Vector3(1, 0, 0);
        Vector3 y0 = j->secondaryAxis;
        // Removes the part of secondaryAxis that lies along x, leaving a right angle. With x = (1,
        // 0, 0) and secondaryAxis = (1, 1, 0), the dot product is 1 and y becomes (0, 1, 0).
        Vector3 y = y0 - x * glm::dot(x, y0);
        y = glm::length(y) > 1e-6f ? glm::normalize(y)
                                   : glm::normalize(glm::cross(x, Vector3(0, 0, 1)));
        Vector3 z = glm::cross(x, y);
        if (!j->configuredInWorldSpace) {
            x = objRot * x;
            y = objRot * y;
            z = objRot * z;
        }
        // The constructor takes its values row by row, so x, y and z end up as the columns.
        btMatrix3x3 basis(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
        // Both frames share one basis, so the joint angles are zero at the moment of building;
        // that makes the current pose the rest pose for the angular limits.
        btTransform frameWorldA(basis, ToBt(j->WorldAnchor()));
        btTransform frameWorldB(basis, ToBt(j->WorldConnectedAnchor()));
        btTransform frameA = a->body->getWorldTransform().inverse() * frameWorldA;

        // Bullet's Euler decomposition limits its middle axis to ±90°: put the tightest there.
        float rx = Range(j->angularXMotion, j->lowAngularXLimit.limit, j->highAngularXLimit.limit);
        float ry = Range(j->angularYMotion, -j->angularYLimit.limit, j->angularYLimit.limit);
        float rz = Range(j->angularZMotion, -j->angularZLimit.limit, j->angularZLimit.limit);
        // Starts with Z in the middle and switches to X or Y if that range is the smallest. With X
        // limited to ±30° (1.05), Y free (6.3) and Z locked (0), Z stays in the middle. Ties go to
        // X, then Y.
        RotateOrder order = RO_XZY;
        if (rx <= ry && rx <= rz)
            order = RO_YXZ;
        else if (ry <= rx && ry <= rz)
            order = RO_XYZ;

        btRigidBody& ba = *a->body;
        if (b) {
            // Bullet wants each frame local to its body. The fixed body used for the world sits at
            // the origin, so there the world frame is passed as it is.
            btTransform frameB = b->body->getWorldTransform().inverse() * frameWorldB;
            js.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(ba, *b->body, frameA,
                                                                             frameB, order);
        } else {
            // The world stands in as the connected body, on the same side, so that the limits
            // read the same way with and without one.
            js.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(
                ba, btTypedConstraint::getFixedBody(), frameA, frameWorldB, order);
        }
        btGeneric6DofSpring2Constraint& c = *js.constraint;
        // Bullet reads equal bounds as locked and a lower bound above the upper as free, hence 1,
        // -1. Indices 0 to 2 are linear, 3 to 5 angular.
        auto linear = [&](int i, Motion m) {
            float l = j->linearLimit.limit;
            if (m == Motion::Locked)
                c.setLimit(i, 0, 0);
            else if (m == Motion::Limited)
                c.setLimit(i, -l, l);
            else
                c.setLimit(i, 1, -1);
        };
        linear(0, j->xMotion);
        linear(1, j->yMotion);
        linear(2, j->zMotion);
        auto angular = [&](int i, Motion m, float lo, float hi, bool middle) {
            if (m == Motion::Locked) {
                c.setLimit(3 + i, 0, 0);
            } else if (m == Motion::Limited) {
                // Sorted because reversed bounds would mean a free axis: 45 and -30 become
                // -30..45.
                c.setLimit(3 + i, glm::radians(std::min(lo, hi)), glm::radians(std::max(lo, hi)));
            } else if (middle) {
                c.setLimit(3 + i, -1.5f, 1.5f);  // the middle axis cannot turn further
            } else {
                c.setLimit(3 + i, 1, -1);
            }
        };
        int middle = order == RO_YXZ ? 0 : order == RO_XYZ ? 1 : 2;
        angular(0, j->angularXMotion, j->lowAngularXLimit.limit, j->highAngularXLimit.limit,
                middle == 0);
        angular(1, j->angularYMotion, -j->angularYLimit.limit, j->angularYLimit.limit, middle == 1);
        angular(2, j->angularZMotion, -j->angularZLimit.limit, j->angularZLimit.limit, middle == 2);
        for (int i = 0; i < 6; ++i) {
            // An ERP of 0.8 asks the solver to correct about 80% of the error at a stop in each
            // step, and a CFM of 0 keeps the stop hard.
            c.setParam(BT_CONSTRAINT_STOP_ERP, 0.8f, i);
            c.setParam(BT_CONSTRAINT_STOP_CFM, 0.f, i);
        }
        // Heavy trailers on light trucks need more solver passes to keep the kingpin tight.
        c.setOverrideNumSolverIterations(40);
        // Bullet's flag disables collision between the linked bodies, so enableCollision is
        // negated.
        world->addConstraint(&c, !j->enableCollision);
        // A sleeping body would not react to the new constraint, so both are woken.
        ba.activate(true);
        if (b) b->body->activate(true);
    }
}

}  // namespace boleia::detail

// Physics components: registration with the physics world and their small local operations.
#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/physics/physics_internal.h"

namespace boleia {

// [SECTION] Collider
void Collider::Awake() {
    PhysicsWorld::Of(world()).Add(*this);
}

// The state is not freed here; only its link back is cleared, so whoever still holds it finds null
// instead of a dead collider.
Collider::~Collider() {
    if (state_) state_->collider = nullptr;
}

// Prefers the body this collider was actually built into; before that exists, it searches the
// hierarchy.
Rigidbody* Collider::attachedRigidbody() const {
    if (state_ && state_->body) return state_->body->rb;
    return gameObject().GetComponentInParent<Rigidbody>();
}

Rigidbody* RaycastHit::rigidbody() const {
    return collider ? collider->attachedRigidbody() : nullptr;
}
// Reports the body's transform for a compound object, so a hit on a child collider leads to the
// object that moves. Null when nothing was hit.
Transform* RaycastHit::transform() const {
    if (!collider) return nullptr;
    Rigidbody* rb = collider->attachedRigidbody();
    return rb ? &rb->transform() : &collider->transform();
}

// [SECTION] Rigidbody
void Rigidbody::Awake() {
    PhysicsWorld::Of(world()).Add(*this);
}

Rigidbody::~Rigidbody() {
    if (state_) state_->rb = nullptr;
}

// The value is always stored and marked dirty, but reaches Bullet at once only for a dynamic body
// that already exists. Activation is needed because Bullet does not integrate a sleeping body.
void Rigidbody::SetVelocity(const Vector3& v) {
    velocity_ = v;
    velocityDirty_ = true;
    if (state_ && state_->body && !isKinematic) {
        state_->body->setLinearVelocity(detail::ToBt(v));
        state_->body->activate(true);
    }
}

void Rigidbody::SetAngularVelocity(const Vector3& w) {
    angularVelocity_ = w;
    velocityDirty_ = true;
    if (state_ && state_->body && !isKinematic) {
        state_->body->setAngularVelocity(detail::ToBt(w));
        state_->body->activate(true);
    }
}

// A custom centre wins, then the one held in the physics state; the stored field is the fallback
// before registration.
Vector3 Rigidbody::centerOfMass() const {
    if (customCenterOfMass_) return centerOfMass_;
    return state_ ? state_->com : centerOfMass_;
}

void Rigidbody::SetCenterOfMass(const Vector3& local) {
    // Setting the same centre again must not trigger another rebuild, so callers may repeat this
    // freely.
    if (customCenterOfMass_ && local == centerOfMass_) return;
    customCenterOfMass_ = true;
    centerOfMass_ = local;
    if (state_) state_->rebuild = true;
}

void Rigidbody::ResetCenterOfMass() {
    if (!customCenterOfMass_) return;
    customCenterOfMass_ = false;
    if (state_) state_->rebuild = true;
}

Vector3 Rigidbody::worldCenterOfMass() const {
    // Scale is deliberately not applied: a local centre of (0, -0.5, 0) lies 0.5 m below the
    // origin even on an object scaled by 2.
    return transform().position() + transform().rotation() * centerOfMass();
}

Vector3 Rigidbody::GetPointVelocity(const Vector3& p) const {
    // Linear velocity plus spin times lever arm. Spinning at 2 rad/s about y, a point 3 m along x
    // from the centre of mass gains (0, 0, -6) m/s.
    return velocity_ + glm::cross(angularVelocity_, p - worldCenterOfMass());
}

// Force and Acceleration accumulate in force_, while Impulse and VelocityChange alter the velocity
// immediately. Kinematic bodies ignore all four.
void Rigidbody::AddForce(const Vector3& f, ForceMode mode) {
    if (isKinematic) return;
    switch (mode) {
        case ForceMode::Force:
            force_ += f;
            break;
        case ForceMode::Acceleration:
            // Scaled by mass so it can share the accumulator with real forces: 2 m/s² on 1200 kg
            // adds 2400 N. The floor on mass matches the one that protects the division below.
            force_ += f * std::max(mass, 1e-6f);
            break;
        case ForceMode::Impulse:
            SetVelocity(velocity_ + f / std::max(mass, 1e-6f));
            break;
        case ForceMode::VelocityChange:
            SetVelocity(velocity_ + f);
            break;
    }
    wakeRequest_ = true;
}

void Rigidbody::AddRelativeForce(const Vector3& f, ForceMode mode) {
    AddForce(transform().rotation() * f, mode);
}

void Rigidbody::AddTorque(const Vector3& t, ForceMode mode) {
    if (isKinematic) return;
    if (mode == ForceMode::Force || mode == ForceMode::Acceleration) {
        torque_ += mode == ForceMode::Acceleration ? t * std::max(mass, 1e-6f) : t;
    } else if (state_ && state_->body) {
        // An angular impulse becomes a change of spin through the world-space inverse inertia,
        // which only a built body has.
        btVector3 dw = state_->body->getInvInertiaTensorWorld() * detail::ToBt(t);
        if (mode == ForceMode::VelocityChange) dw = detail::ToBt(t);
        SetAngularVelocity(angularVelocity_ + detail::FromBt(dw));
    }
    wakeRequest_ = true;
}

void Rigidbody::AddForceAtPosition(const Vector3& f, const Vector3& p, ForceMode mode) {
    AddForce(f, mode);
    // The lever arm starts at the centre of mass. A 100 N upward force applied 2 m along x adds a
    // torque of (0, 0, 200).
    AddTorque(glm::cross(p - worldCenterOfMass(), f), mode);
}

// Without state or when not kinematic this teleports the transform. A kinematic body only records
// a target, and its transform does not change here.
void Rigidbody::MovePosition(const Vector3& p) {
    if (!state_ || !isKinematic) {
        transform().SetPosition(p);
        return;
    }
    // The first of MovePosition and MoveRotation fills the other half of the target with the
    // current pose. A later call finds the flag set and leaves that half alone, so both can be
    // used in either order.
    if (!state_->hasKinematicTarget) state_->targetRot = transform().rotation();
    state_->hasKinematicTarget = true;
    state_->targetPos = p;
}

void Rigidbody::MoveRotation(const Quaternion& r) {
    if (!state_ || !isKinematic) {
        transform().SetRotation(r);
        return;
    }
    if (!state_->hasKinematicTarget) state_->targetPos = transform().position();
    state_->hasKinematicTarget = true;
    state_->targetRot = r;
}

void Rigidbody::WakeUp() {
    wakeRequest_ = true;
    sleepRequest_ = false;
    if (state_ && state_->body) state_->body->activate(true);
}

// Only files a request, unlike WakeUp, which also activates the body directly. Each cancels the
// other's pending request, so the last call wins.
void Rigidbody::Sleep() {
    sleepRequest_ = true;
    wakeRequest_ = false;
}

bool Rigidbody::IsSleeping() const {
    if (!state_ || !state_->body) return false;
    return !state_->body->isActive();
}

// Pose for drawing between physics steps: with alpha 0.25, a body that went from x = 1 to x = 2 is
// shown at 1.25. Kinematic and non-interpolated bodies use the transform as it is.
Vector3 Rigidbody::renderPosition() const {
    if (!state_ || interpolation == RigidbodyInterpolation::None || isKinematic)
        return transform().position();
    PhysicsWorld* pw = PhysicsWorld::Find(world());
    float a = pw ? pw->interpolationAlpha() : 1;
    return glm::mix(state_->prevPos, state_->curPos, a);
}

Quaternion Rigidbody::renderRotation() const {
    if (!state_ || interpolation == RigidbodyInterpolation::None || isKinematic)
        return transform().rotation();
    PhysicsWorld* pw = PhysicsWorld::Find(world());
    float a = pw ? pw->interpolationAlpha() : 1;
    return glm::slerp(state_->prevRot, state_->curRot, a);
}

// [SECTION] Wheel collider
float WheelFrictionCurve::Evaluate(float slip) const {
    // Grip depends on the amount of slip, not its direction; the caller has to supply the sign of
    // the force.
    float s = std::abs(slip);
    float v;
    if (s <= extremumSlip) {
        // Linear rise to the peak. A zero extremumSlip would divide by zero, so the peak value
        // applies straight away.
        v = extremumSlip > 0 ? extremumValue * s / extremumSlip : extremumValue;
    } else if (s < asymptoteSlip) {
        float t = (s - extremumSlip) / std::max(asymptoteSlip - extremumSlip, 1e-6f);
        // Smooth fall from the extremum to the asymptote.
        t = t * t * (3 - 2 * t);
        // With a peak of 1 at slip 0.4 and an asymptote of 0.5 at 0.8, slip 0.7 gives t = 0.75,
        // smoothed to 0.844, and a value of about 0.58.
        v = extremumValue + (asymptoteValue - extremumValue) * t;
    } else {
        v = asymptoteValue;
    }
    return v * stiffness;
}

void WheelCollider::GetWorldPose(Vector3& position, Quaternion& rotation) const {
    bool simulated =
        state_ && state_->placement == detail::Placement::Wheel && state_->body && state_->body->rb;
    // Not simulated (no body yet): the wheel hangs at its target position.
    float travel = simulated ? travel_ : suspensionDistance * (1 - suspensionSpring.targetPosition);
    Vector3 at, bodyAt;
    Quaternion turn, bodyRot;
    detail::WorldPose(transform(), at, turn);
    if (simulated)
        detail::WorldPose(state_->body->rb->transform(), bodyAt, bodyRot);
    else
        bodyRot = turn;
    // The centre offset turns with the collider's own transform, but the suspension extends along
    // the body's down axis.
    position = at + turn * center - bodyRot * Vector3(0, travel, 0);
    // Read right to left: roll about the axle, steer about the vertical, then follow the body.
    // Swapping the first two would make the axle wobble as a steered wheel rolls.
    rotation = bodyRot * glm::angleAxis(glm::radians(steerAngle), Vector3(0, 1, 0)) *
               glm::angleAxis(glm::radians(spinAngle_), Vector3(1, 0, 0));
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
    // The caller's hit is left untouched when the wheel is airborne, so check the result before
    // reading it.
    if (!grounded_) return false;
    hit = hit_;
    hit.collider = hitCollider_.get();
    return true;
}

// [SECTION] Configurable joint
void ConfigurableJoint::Awake() {
    PhysicsWorld::Of(world()).Add(*this);
}

ConfigurableJoint::~ConfigurableJoint() {
    // As with colliders, the state may outlive the component and must not point back at it.
    if (state_) state_->joint = nullptr;
}

Vector3 ConfigurableJoint::WorldAnchor() const {
    return transform().TransformPoint(anchor);
}

// connectedAnchor is local to the connected body, or a world position when there is none.
Vector3 ConfigurableJoint::WorldConnectedAnchor() const {
    if (Rigidbody* b = connectedBody.get()) return b->transform().TransformPoint(connectedAnchor);
    return connectedAnchor;
}

float ConfigurableJoint::AnchorError() const {
    return glm::length(WorldAnchor() - WorldConnectedAnchor());
}

// [SECTION] Character controller
int CharacterController::Move(const Vector3& motion) {
    return PhysicsWorld::Of(world()).MoveCharacter(*this, motion);
}

bool CharacterController::SimpleMove(const Vector3& speed) {
    float dt = world().time().deltaTime;
    // grounded_ comes from the previous move. On the ground a steady 1 m/s downwards keeps the
    // capsule pressed to the floor; without it, standing still would sweep no distance down and
    // lose contact. In the air gravity adds up: at dt 0.02 the speed goes from 1 to 1.196 m/s.
    fallSpeed_ = grounded_ ? 1.0f : fallSpeed_ + 9.81f * dt;
    // Any vertical part of speed is ignored; only the accumulated fall moves the character down.
    Vector3 horizontal(speed.x, 0, speed.z);
    Move(horizontal * dt + Vector3(0, -fallSpeed_ * dt, 0));
    return grounded_;
}

}  // namespace boleia

// ConfigurableJoint: a six-axis joint between this object's body and a connected body (or the
// world), each axis locked, limited or free — what ties a trailer's kingpin to the truck.
//
// The joint frame: the primary axis (axis) is angular X, secondaryAxis is angular Y, their
// cross product angular Z. Changing any field re-binds the joint at the next physics step,
// taking the bodies' relative pose at that moment as the rest pose. A limited axis keeps this
// object, relative to the connected body (or the world) and measured from the rest pose,
// within lowAngularXLimit..highAngularXLimit about X, ±angularYLimit / ±angularZLimit about Y
// and Z, and ±linearLimit along each limited linear axis.
// Known artefact: joined to a moving kinematic body, this object runs one step of that body's
// motion ahead of it (AnchorError reads speed × 0.02 s), because a kinematic body is put at its
// target before the step is solved. A dynamic connected body shows no such lead.
#pragma once

#include "platform/physics/physics.h"

namespace boleia {

namespace detail {
struct JointState;
}

enum class ConfigurableJointMotion { Locked = 0, Limited = 1, Free = 2 };

struct SoftJointLimit {
    float limit = 0;  // metres (linear) or degrees (angular)
    BOLEIA_RECORD(limit)
};

class ConfigurableJoint : public Component {
public:
    Ref<Rigidbody> connectedBody;  // empty: the world
    Vector3 anchor{0};             // local to this object
    Vector3 connectedAnchor{0};    // local to the connected body's object (world if none)
    bool autoConfigureConnectedAnchor = true;  // connectedAnchor follows anchor when binding
    bool configuredInWorldSpace = false;       // axis and secondaryAxis given in world space
    Vector3 axis{1, 0, 0};
    Vector3 secondaryAxis{0, 1, 0};
    ConfigurableJointMotion xMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion yMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion zMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularXMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularYMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularZMotion = ConfigurableJointMotion::Free;
    SoftJointLimit linearLimit;
    SoftJointLimit lowAngularXLimit;
    SoftJointLimit highAngularXLimit;
    SoftJointLimit angularYLimit;
    SoftJointLimit angularZLimit;
    bool enableCollision = false;  // the two bodies collide with each other

    // Distance between the two anchors in world space now, metres (0 for a perfect joint).
    float AnchorError() const;
    Vector3 WorldAnchor() const;
    Vector3 WorldConnectedAnchor() const;

    void Awake() override;
    bool WantsFrameHooks() const override { return false; }
    ~ConfigurableJoint() override;

    BOLEIA_FIELDS(ConfigurableJoint, connectedBody, anchor, connectedAnchor,
                  autoConfigureConnectedAnchor, configuredInWorldSpace, xMotion, yMotion, zMotion,
                  angularXMotion, angularYMotion, angularZMotion)

private:
    friend class PhysicsWorld;
    friend struct detail::PhysicsImpl;
    detail::JointState* state_ = nullptr;
};

}  // namespace boleia

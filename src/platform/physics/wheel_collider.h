// WheelCollider: a ray-cast wheel with spring-damper suspension and slip-curve tyre friction.
//
// The wheel hangs below its object's position along the body's down axis: fully compressed
// at the object's position, fully extended suspensionDistance lower. Each physics step it
// casts a ray for the ground, pushes the body with the suspension force and the tyre forces
// (drive, brake, cornering), limited by the friction curves and the load. Moving the wheel
// object (an axle lifted or lowered) moves the suspension mount with it.
#pragma once

#include "platform/physics/physics.h"

namespace boleia {

// Friction by slip: rises linearly to the extremum, then falls to the asymptote.
struct WheelFrictionCurve {
    float extremumSlip = 0.4f;
    float extremumValue = 1;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.5f;
    float stiffness = 1;
    float Evaluate(float slip) const;  // friction coefficient, stiffness included
    BOLEIA_RECORD(extremumSlip, extremumValue, asymptoteSlip, asymptoteValue, stiffness)
};

// The spring carries the wheel's sprung mass at targetPosition (a preload), so targetPosition
// sets the ride height and spring only how far the body sinks under extra load.
struct JointSpring {
    float spring = 35000;         // N/m
    float damper = 4500;          // N·s/m
    float targetPosition = 0.5f;  // rest point: 0 fully extended .. 1 fully compressed
    BOLEIA_RECORD(spring, damper, targetPosition)
};

struct WheelHit {
    Vector3 point{0};
    Vector3 normal{0};
    Vector3 forwardDir{0};
    Vector3 sidewaysDir{0};
    float force = 0;         // suspension force, N
    float forwardSlip = 0;   // m/s of tyre slip along forwardDir
    float sidewaysSlip = 0;  // slip angle, radians
    Collider* collider = nullptr;
};

class WheelCollider : public Collider {
public:
    Vector3 center{0};                // live, local offset of the mount
    float radius = 0.5f;              // m
    float mass = 20;                  // kg, for spin inertia
    float suspensionDistance = 0.3f;  // m of travel
    float forceAppPointDistance = 0;  // m above the contact where tyre forces act
    float wheelDampingRate = 0.25f;   // spin damping of a free wheel
    JointSpring suspensionSpring;
    WheelFrictionCurve forwardFriction{0.4f, 1, 0.8f, 0.5f, 1};
    WheelFrictionCurve sidewaysFriction{0.2f, 1, 0.5f, 0.75f, 1};
    float motorTorque = 0;  // N·m, + drives forward
    float brakeTorque = 0;  // N·m, >= 0
    float steerAngle = 0;   // degrees about the body's up axis, + to the right

    bool isGrounded() const { return grounded_; }
    float rpm() const { return rpm_; }                  // wheel spin, revolutions per minute
    float sprungMass() const { return sprungMass_; }    // kg of the body resting on it at rest
    float compression() const { return compression_; }  // 0 extended .. 1 compressed
    // Pose of the wheel's centre: suspension travel and spin of the last step, placed on the
    // body where it is now (for wheel models and the trailer sync).
    void GetWorldPose(Vector3& position, Quaternion& rotation) const;
    bool GetGroundHit(WheelHit& hit) const;

    Shape shape() const override { return Shape::Wheel; }
    BOLEIA_FIELDS(WheelCollider, center, radius, suspensionDistance, suspensionSpring,
                  forwardFriction, sidewaysFriction, motorTorque, brakeTorque, steerAngle)

private:
    friend class PhysicsWorld;
    friend struct detail::PhysicsImpl;
    bool grounded_ = false;
    float rpm_ = 0;
    float sprungMass_ = 0;
    float compression_ = 0;
    float spinAngle_ = 0;        // degrees
    float angularVelocity_ = 0;  // rad/s
    float travel_ = 0;           // m the wheel hangs below its mount this step
    float bumpM_ = 0;            // m beyond full compression
    WheelHit hit_;
    Ref<Collider> hitCollider_;
};

}  // namespace boleia

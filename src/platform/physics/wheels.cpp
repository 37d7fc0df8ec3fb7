// Wheel colliders: suspension ray, preloaded spring-damper and slip-curve tyre forces per step.
//
// Suspension: each wheel carries a static share of its body's weight (its sprung mass, from
// where the wheels sit around the centre of mass) as a preload, so that at rest the spring
// sits at targetPosition whatever its stiffness; the spring and damper act on the difference.
// The damper reads the contact's velocity along the suspension axis, not a difference of
// compressions between steps: the one-step lag of the latter feeds energy into the body.
//
// Tyres: the forces follow the friction curves (slip angle sideways, drive and brake torque
// lengthways) inside a friction circle of load × grip, but never exceed the force that would
// stop the contact's slip within one step for the wheel's effective mass at that point
// (divided among the grounded wheels, which all push at once). That keeps a 40 t truck stable
// at a 0.02 s step, where a pure slip-force model needs sub-stepping, and keeps a parked
// vehicle still on a slope.
#include <algorithm>
#include <cmath>

#include "platform/physics/physics_internal.h"

namespace boleia::detail {

namespace {
constexpr float kGravity = 9.81f;
constexpr float kPi = 3.14159265f;
constexpr float kBumpStopRate = 10;  // × spring rate past full compression
constexpr float kStillSpeed = 2;     // m/s below which the tyre blends to full static grip

// Static weight shares of supports at body-local (x, z) offsets from the centre of mass: the
// smallest-change distribution from equal shares that puts the centre of support under the
// centre of mass. False (and equal shares) when the centre of mass lies outside the supports.
bool WeightShares(std::span<const Vector3> at, std::span<float> out) {
    size_t n = at.size();
    if (n == 0) return true;
    float xc = 0, zc = 0;
    for (const Vector3& p : at) xc += p.x, zc += p.z;
    xc /= float(n), zc /= float(n);
    float sxx = 0, szz = 0, sxz = 0;
    for (const Vector3& p : at) {
        float dx = p.x - xc, dz = p.z - zc;
        sxx += dx * dx, szz += dz * dz, sxz += dx * dz;
    }
    // Solve [sxx sxz; sxz szz] [a b] = [-xc -zc]; a flat direction (one axle) keeps equal shares.
    float a = 0, b = 0;
    float det = sxx * szz - sxz * sxz;
    if (det > 1e-6f) {
        a = (-xc * szz + zc * sxz) / det;
        b = (-zc * sxx + xc * sxz) / det;
    } else if (sxx > 1e-6f) {
        a = -xc / sxx;
    } else if (szz > 1e-6f) {
        b = -zc / szz;
    }
    float base = 1 / float(n);
    bool inside = true;
    for (size_t i = 0; i < n; ++i) {
        out[i] = base + a * (at[i].x - xc) + b * (at[i].z - zc);
        if (out[i] < 0) inside = false;
    }
    if (!inside)
        for (size_t i = 0; i < n; ++i) out[i] = base;
    return inside;
}

Vector3 Column(const btMatrix3x3& m, int i) {
    return Vector3(m[0][i], m[1][i], m[2][i]);
}
}  // namespace

void PhysicsImpl::StepWheels(float dt) {
    if (dt <= 0) return;
    for (auto& owned : bodies) {
        BodyState& bs = *owned;
        if (!bs.rb || !bs.live || !bs.inWorld || bs.wheels.empty() || !bs.body) continue;
        btRigidBody& b = *bs.body;
        bool driving = false;
        for (ColliderState* cs : bs.wheels)
            if (static_cast<WheelCollider&>(*cs->collider).motorTorque != 0) driving = true;
        if (!b.isActive() && !driving) continue;  // asleep and nothing to do
        if (driving) b.activate(true);

        const btTransform& bodyPose = b.getWorldTransform();
        const Vector3 com = FromBt(bodyPose.getOrigin());
        const Quaternion bodyRot = FromBt(bodyPose.getRotation());
        const Quaternion invRot = glm::inverse(bodyRot);
        const Vector3 up = Column(bodyPose.getBasis(), 1);
        size_t n = bs.wheels.size();
        wheelScratch.resize(n);
        shareScratch.resize(n);

        // First the rays, so the load can be shared among the wheels that touch the ground.
        int grounded = 0;
        for (size_t i = 0; i < n; ++i) {
            ColliderState* cs = bs.wheels[i];
            auto& w = static_cast<WheelCollider&>(*cs->collider);
            Vector3 at;
            Quaternion turn;
            WorldPose(w.transform(), at, turn);
            Vector3 mount = at + turn * w.center;
            wheelScratch[i] = invRot * (mount - com);
            float reach = w.suspensionDistance + w.radius;
            RaycastHit hit;
            float fraction = 1;
            int mask = int(owner.LayerMask(cs->layer));
            bool onGround = !bs.kinematic && RayClosest(ToBt(mount), ToBt(mount - up * reach), mask,
                                                        false, &b, hit, fraction);
            w.grounded_ = onGround;
            w.hit_ = WheelHit{};
            if (onGround) {
                w.hit_.point = hit.point;
                w.hit_.normal = hit.normal;
                w.hitCollider_ = hit.collider;
                ++grounded;
            } else {
                w.hitCollider_ = nullptr;
            }
            float raw = onGround ? fraction * reach - w.radius : w.suspensionDistance;
            float travel = std::clamp(raw, 0.f, w.suspensionDistance);
            w.travel_ = travel;
            w.compression_ = w.suspensionDistance > 0 ? 1 - travel / w.suspensionDistance : 0;
            w.bumpM_ = std::max(0.f, -raw);
        }
        if (!WeightShares(wheelScratch, shareScratch)) {
            // The centre of mass is outside the wheels (a semi-trailer): the joints holding
            // the body (its kingpin on the truck) carry the rest.
            size_t supports = n;
            for (auto& js : joints) {
                if (!js->constraint || !js->joint || (js->a != &bs && js->b != &bs)) continue;
                Vector3 anchor =
                    js->a == &bs ? js->joint->WorldAnchor() : js->joint->WorldConnectedAnchor();
                wheelScratch.push_back(invRot * (anchor - com));
            }
            if (wheelScratch.size() > supports) {
                shareScratch.resize(wheelScratch.size());
                WeightShares(wheelScratch, shareScratch);
            }
        }
        for (size_t i = 0; i < n; ++i)
            StepWheel(bs, static_cast<WheelCollider&>(*bs.wheels[i]->collider),
                      shareScratch[i] * bs.mass, grounded, dt);
    }
}

void PhysicsImpl::StepWheel(BodyState& bs, WheelCollider& w, float sprungMass, int groundedCount,
                            float dt) {
    btRigidBody& b = *bs.body;
    const btTransform& bodyPose = b.getWorldTransform();
    Quaternion bodyRot = FromBt(bodyPose.getRotation());
    Vector3 up = Column(bodyPose.getBasis(), 1);
    float inertia = std::max(0.5f * w.mass * w.radius * w.radius, 0.01f);
    float radius = std::max(w.radius, 0.01f);
    w.sprungMass_ = sprungMass;
    if (!w.grounded_) {
        // A wheel in the air spins up under torque and slows under brakes and its damping.
        float torque = w.motorTorque - w.brakeTorque * (w.angularVelocity_ > 0 ? 1.f : -1.f) -
                       w.wheelDampingRate * w.angularVelocity_;
        float next = w.angularVelocity_ + torque / inertia * dt;
        if (w.brakeTorque > 0 && next * w.angularVelocity_ < 0) next = 0;
        w.angularVelocity_ = std::clamp(next, -400.f, 400.f);
    } else {
        Vector3 n = w.hit_.normal;
        Vector3 p = w.hit_.point;
        btVector3 rel = ToBt(p) - bodyPose.getOrigin();
        Vector3 at = p + up * w.forceAppPointDistance;
        btVector3 atRel = ToBt(at) - bodyPose.getOrigin();
        // Velocities relative to the ground: at the contact for the suspension, at the point
        // where the tyre forces act for the slips (so that the force that cancels a slip
        // measures it where it pushes).
        Vector3 v = FromBt(b.getVelocityInLocalPoint(rel));
        Vector3 vt = FromBt(b.getVelocityInLocalPoint(atRel));
        if (Collider* ground = w.hitCollider_.get())
            if (Rigidbody* grb = ground->attachedRigidbody()) {
                Vector3 g = grb->GetPointVelocity(p);
                v -= g;
                vt -= g;
            }

        // Suspension: preload for the sprung mass at the target position, spring, damper.
        // The compression rate is the approach to the ground along its normal: the body's
        // speed along a tilted suspension axis is no compression.
        const JointSpring& sp = w.suspensionSpring;
        float compressionM = w.suspensionDistance - w.travel_;
        float targetM = w.suspensionDistance * std::clamp(sp.targetPosition, 0.f, 1.f);
        float compressionSpeed = -glm::dot(v, n) / std::max(glm::dot(up, n), 0.3f);
        float load = sprungMass * kGravity * std::max(0.f, glm::dot(n, up)) +
                     sp.spring * (compressionM - targetM) + sp.damper * compressionSpeed;
        load += sp.spring * kBumpStopRate * w.bumpM_;
        load = std::max(load, 0.f);  // a suspension pushes, never pulls the wheel down

        Quaternion steer = glm::angleAxis(glm::radians(w.steerAngle), Vector3(0, 1, 0));
        Vector3 heading = bodyRot * (steer * Vector3(0, 0, 1));
        Vector3 f = heading - n * glm::dot(heading, n);
        f = glm::length(f) > 1e-5f ? glm::normalize(f) : heading;
        Vector3 s = glm::normalize(glm::cross(n, f));
        float vLong = glm::dot(vt, f);
        float vLat = glm::dot(vt, s);
        float speed = std::abs(vLong);
        float wheelsPushing = float(std::max(groundedCount, 1));
        // The force that stops the slip in one step at this point, shared among the wheels.
        auto stopForce = [&](const Vector3& dir, float slipSpeed) {
            float denominator = float(b.computeImpulseDenominator(ToBt(at), ToBt(dir)));
            return std::abs(slipSpeed) / (std::max(denominator, 1e-6f) * wheelsPushing * dt);
        };

        // Lateral: cornering force by slip angle, full grip when nearly stopped.
        float slipAngle = std::atan2(std::abs(vLat), std::max(speed, 1.f));
        float peakLat = w.sidewaysFriction.extremumValue * w.sidewaysFriction.stiffness;
        float still = 1 - std::clamp(glm::length(vt) / kStillSpeed, 0.f, 1.f);
        float muLat = std::max(w.sidewaysFriction.Evaluate(slipAngle), peakLat * still);
        float fLat = -std::copysign(std::min(muLat * load, stopForce(s, vLat)), vLat);

        // Longitudinal: drive, then brakes that can stop but never reverse the contact.
        float fDrive = w.motorTorque / radius;
        float brakeCap = w.brakeTorque / radius;
        float brakeStop = stopForce(f, vLong);
        float fBrake = -std::copysign(std::min(brakeCap, brakeStop), vLong);
        float fLong = fDrive + fBrake;

        // Friction circle: past the peak the tyre slides and grip falls toward the asymptote.
        float peakLong = w.forwardFriction.extremumValue * w.forwardFriction.stiffness;
        float cap = peakLong * load;
        float total = std::sqrt(fLong * fLong + fLat * fLat);
        float slip = 0;
        if (total > cap && total > 0) {
            float k = cap / total;
            float slideMu = w.forwardFriction.Evaluate(w.forwardFriction.asymptoteSlip);
            float kSlide = std::clamp(slideMu / std::max(peakLong, 1e-4f), 0.f, 1.f);
            if (total > cap * 1.5f) k *= kSlide + (1 - kSlide) * (cap * 1.5f / total);
            slip = (fLong - fLong * k) / std::max(sprungMass, 1.f) * dt;
            fLong *= k;
            fLat *= k;
        }
        b.applyForce(ToBt(n * load), rel);
        b.applyForce(ToBt(f * fLong + s * fLat), atRel);

        // Spin: rolling with the ground, plus spin-up or lock when the tyre slides.
        bool locked = w.brakeTorque > 0 && brakeCap > cap && brakeStop > cap && speed > 0.5f &&
                      std::abs(fDrive) < brakeCap;
        w.angularVelocity_ = locked ? 0 : vLong / radius + slip / radius * 10;
        w.hit_.force = load;
        w.hit_.forwardDir = f;
        w.hit_.sidewaysDir = s;
        w.hit_.forwardSlip = slip;
        w.hit_.sidewaysSlip = vLat >= 0 ? slipAngle : -slipAngle;
    }
    w.rpm_ = w.angularVelocity_ * 60 / (2 * kPi);
    w.spinAngle_ = std::fmod(w.spinAngle_ + glm::degrees(w.angularVelocity_ * dt), 360.f);
}

}  // namespace boleia::detail

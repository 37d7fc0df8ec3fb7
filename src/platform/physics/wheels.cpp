// Wheel colliders: suspension ray, spring-damper load and slip-curve tyre forces per step.
//
// Tyre forces use the impulse that would cancel the contact's slip velocity for the wheel's
// share of the body mass, capped by load × friction curve. That keeps a parked truck still on
// a slope and stays stable at a 0.02 s step with heavy bodies, where a pure slip-force model
// needs sub-stepping. Lateral corrections use half that impulse: wheels at both ends of a
// body would otherwise over-correct its yaw together.
#include <algorithm>
#include <cmath>

#include "platform/physics/physics_internal.h"

namespace boleia::detail {

namespace {
constexpr float kLateralShare = 0.25f;
constexpr float kGravity = 9.81f;
constexpr float kPi = 3.14159265f;
}  // namespace

void PhysicsImpl::StepWheels(float dt) {
    if (dt <= 0) return;
    for (auto& up : bodies) {
        BodyState& bs = *up;
        if (!bs.rb || !bs.live || !bs.inWorld || bs.wheels.empty() || !bs.body) continue;
        btRigidBody& b = *bs.body;
        bool driving = false;
        for (ColliderState* cs : bs.wheels) {
            auto& w = static_cast<WheelCollider&>(*cs->collider);
            if (w.motorTorque != 0) driving = true;
        }
        if (!b.isActive() && !driving) continue;  // asleep and nothing to do
        if (driving) b.activate(true);
        // First the rays, so the load can be shared among the wheels that touch the ground.
        int grounded = 0;
        for (ColliderState* cs : bs.wheels) {
            auto& w = static_cast<WheelCollider&>(*cs->collider);
            const Transform& t = w.transform();
            Quaternion bodyRot = bs.rb->transform().rotation();
            Vector3 up = bodyRot * Vector3(0, 1, 0);
            Vector3 mount = t.position() + t.rotation() * w.center;
            float reach = w.suspensionDistance + w.radius;
            RaycastHit hit;
            float fraction = 1;
            int mask = 0;
            for (int l = 0; l < 32; ++l)
                if (owner.LayersCollide(cs->layer, l)) mask |= 1 << l;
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
            w.poseCenter_ = mount - up * travel;
            w.compression_ = w.suspensionDistance > 0 ? 1 - travel / w.suspensionDistance : 0;
            w.bumpM_ = std::max(0.f, -raw);
        }
        for (ColliderState* cs : bs.wheels)
            StepWheel(bs, static_cast<WheelCollider&>(*cs->collider), grounded, dt);
    }
}

void PhysicsImpl::StepWheel(BodyState& bs, WheelCollider& w, int groundedCount, float dt) {
    btRigidBody& b = *bs.body;
    Quaternion bodyRot = bs.rb->transform().rotation();
    Vector3 up = bodyRot * Vector3(0, 1, 0);
    Quaternion steer = glm::angleAxis(glm::radians(-w.steerAngle), Vector3(0, 1, 0));
    float inertia = std::max(0.5f * w.mass * w.radius * w.radius, 0.01f);
    float radius = std::max(w.radius, 0.01f);
    if (!w.grounded_) {
        // A wheel in the air spins up under torque and slows under brakes and its damping.
        float torque = w.motorTorque - w.brakeTorque * (w.angularVelocity_ > 0 ? 1.f : -1.f) -
                       w.wheelDampingRate * w.angularVelocity_;
        float next = w.angularVelocity_ + torque / inertia * dt;
        if (w.brakeTorque > 0 && next * w.angularVelocity_ < 0) next = 0;
        w.angularVelocity_ = std::clamp(next, -400.f, 400.f);
        w.sprungMass_ = 0;
        w.lastCompressionM_ = -1;
    } else {
        Vector3 n = w.hit_.normal;
        float compressionM = w.compression_ * w.suspensionDistance;
        float compressionSpeed =
            w.lastCompressionM_ >= 0 ? (compressionM - w.lastCompressionM_) / dt : 0;
        w.lastCompressionM_ = compressionM;
        float load =
            w.suspensionSpring.spring * compressionM + w.suspensionSpring.damper * compressionSpeed;
        // Past full compression a stiff bump stop takes over.
        load += w.suspensionSpring.spring * 10 * w.bumpM_;
        load = std::max(load, 0.f);
        w.sprungMass_ = load / kGravity;

        Vector3 forward0 = bodyRot * (glm::inverse(steer) * Vector3(0, 0, 1));
        Vector3 f = forward0 - n * glm::dot(forward0, n);
        f = glm::length(f) > 1e-5f ? glm::normalize(f) : forward0;
        Vector3 s = glm::normalize(glm::cross(n, f));
        Vector3 p = w.hit_.point;
        Vector3 com = FromBt(b.getCenterOfMassPosition());
        Vector3 v = FromBt(b.getVelocityInLocalPoint(ToBt(p - com)));
        if (Collider* ground = w.hitCollider_.get())
            if (Rigidbody* grb = ground->attachedRigidbody()) v -= grb->GetPointVelocity(p);
        float vLong = glm::dot(v, f);
        float vLat = glm::dot(v, s);
        float share = bs.mass / float(std::max(groundedCount, 1));

        // Lateral: cornering force by slip angle, full grip when nearly stopped.
        float speed = std::abs(vLong);
        float slipAngle = std::atan2(std::abs(vLat), std::max(speed, 0.5f));
        float peakLat = w.sidewaysFriction.extremumValue * w.sidewaysFriction.stiffness;
        float muLat = std::max(w.sidewaysFriction.Evaluate(slipAngle),
                               peakLat * (1 - std::clamp(glm::length(v) / 2.f, 0.f, 1.f)));
        float latCap = muLat * load;
        float fLat = std::clamp(-vLat * share / dt * kLateralShare, -latCap, latCap);

        // Longitudinal: drive, then brakes that can stop but never reverse the contact.
        float fDrive = w.motorTorque / radius;
        float brakeCap = w.brakeTorque / radius;
        float fBrake = std::clamp(-vLong * share / dt, -brakeCap, brakeCap);
        float fLong = fDrive + fBrake;
        float peakLong = w.forwardFriction.extremumValue * w.forwardFriction.stiffness;
        float cap = peakLong * load;
        float total = std::sqrt(fLong * fLong + fLat * fLat);
        float slip = 0;
        if (total > cap && total > 0) {
            float k = cap / total;
            // Past the limit the tyre slides: friction falls toward the curve's asymptote.
            float slideMu = w.forwardFriction.Evaluate(w.forwardFriction.asymptoteSlip);
            float kSlide = std::clamp(slideMu / std::max(peakLong, 1e-4f), 0.f, 1.f);
            if (total > cap * 1.5f) k *= kSlide + (1 - kSlide) * (cap * 1.5f / total);
            slip = (fLong - fLong * k) / std::max(share, 1.f) * dt;
            fLong *= k;
            fLat *= k;
        }
        Vector3 force = n * load + f * fLong + s * fLat;
        Vector3 at = p + up * w.forceAppPointDistance;
        b.applyForce(ToBt(force), ToBt(at - com));

        // Spin: rolling with the ground, plus spin-up or lock when the tyre slides.
        float rolling = vLong / radius;
        if (w.brakeTorque > 0 && std::abs(fBrake) >= brakeCap * 0.999f && brakeCap > cap &&
            speed > 0.5f)
            w.angularVelocity_ = 0;  // locked
        else
            w.angularVelocity_ = rolling + slip / radius * 10;
        w.hit_.force = load;
        w.hit_.forwardDir = f;
        w.hit_.sidewaysDir = s;
        w.hit_.forwardSlip = slip;
        w.hit_.sidewaysSlip = vLat >= 0 ? slipAngle : -slipAngle;
    }
    w.rpm_ = w.angularVelocity_ * 60 / (2 * kPi);
    w.spinAngle_ = std::fmod(w.spinAngle_ + glm::degrees(w.angularVelocity_ * dt), 360.f);
    w.poseRotation_ = bodyRot * glm::inverse(steer) *
                      glm::angleAxis(glm::radians(w.spinAngle_), Vector3(1, 0, 0));
}

}  // namespace boleia::detail

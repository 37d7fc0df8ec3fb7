// Configurable joints under load: a limited angular axis stops at its limits and a limited
// linear axis at ±linearLimit while a steady push holds it there, the locked axes do not give,
// and a locked anchor carries a hanging load along behind a moving body.
#include "platform/physics/configurable_joint.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/world.h"

namespace boleia {
namespace {

using Motion = ConfigurableJointMotion;
constexpr float kStep = 0.02f;

Rigidbody* Cube(World& w, const char* name, Vector3 at, float massKg) {
    GameObject* o = w.CreateObject(name);
    o->transform().localPosition = at;
    o->AddComponent<BoxCollider>()->size = Vector3(1);
    auto* rb = o->AddComponent<Rigidbody>();
    rb->mass = massKg;
    return rb;
}

// A weightless 10 kg cube held at its centre by a joint to the world, every axis locked.
ConfigurableJoint* HeldCube(World& w) {
    Rigidbody* rb = Cube(w, "Cube", Vector3(0), 10);
    rb->useGravity = false;
    auto* j = rb->gameObject().AddComponent<ConfigurableJoint>();
    j->xMotion = j->yMotion = j->zMotion = Motion::Locked;
    j->angularXMotion = j->angularYMotion = j->angularZMotion = Motion::Locked;
    return j;
}

// Degrees q turns about `axis`, for a rotation about that axis only.
float DegreesAbout(const Quaternion& q, const Vector3& axis) {
    return glm::degrees(2 * std::atan2(glm::dot(Vector3(q.x, q.y, q.z), axis), q.w));
}

// Degrees between q and the pure turn about `axis` that best matches it: what the locked
// axes let through.
float DegreesOffAxis(const Quaternion& q, const Vector3& axis) {
    Quaternion about = glm::angleAxis(glm::radians(DegreesAbout(q, axis)), axis);
    Quaternion rest = glm::inverse(about) * q;
    return glm::degrees(2 * std::acos(std::min(1.f, std::abs(rest.w))));
}

TEST(JointLimits, AngularAxesStopAtTheirLimitsUnderSteadyTorque) {
    struct Case {
        int axis;               // 0 X, 1 Y, 2 Z: the one axis that is limited, not locked
        float torqueNm;         // about the world axis of the same name, every step
        float expectedDegrees;  // where it comes to rest
    } cases[] = {{0, 300, 35}, {0, -300, -20},   // X: low -20, high 35
                 {1, 300, 25}, {1, -300, -25},   // Y: ±25
                 {2, 300, 15}, {2, -300, -15}};  // Z: ±15
    for (const Case& c : cases) {
        World w;
        ConfigurableJoint* j = HeldCube(w);
        j->lowAngularXLimit.limit = -20;
        j->highAngularXLimit.limit = 35;
        j->angularYLimit.limit = 25;
        j->angularZLimit.limit = 15;
        Motion* motions[] = {&j->angularXMotion, &j->angularYMotion, &j->angularZMotion};
        *motions[c.axis] = Motion::Limited;
        Vector3 axis(0);
        axis[c.axis] = 1;
        auto* rb = j->GetComponent<Rigidbody>();
        for (int i = 0; i < 100; ++i) {
            rb->AddTorque(axis * c.torqueNm);
            w.Frame(kStep);
        }
        SCOPED_TRACE(testing::Message() << "axis " << c.axis << ", torque " << c.torqueNm);
        const Quaternion q = rb->transform().rotation();
        EXPECT_NEAR(DegreesAbout(q, axis), c.expectedDegrees, 1.5f);
        EXPECT_LT(DegreesOffAxis(q, axis), 0.5f) << "the locked axes held";
        EXPECT_LT(glm::length(rb->transform().position()), 0.01f) << "the locked anchor held";
    }
}

TEST(JointLimits, LinearAxesStopAtTheLinearLimitUnderSteadyForce) {
    constexpr float kLimitM = 0.4f;
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {1.f, -1.f}) {
            World w;
            ConfigurableJoint* j = HeldCube(w);
            j->linearLimit.limit = kLimitM;
            Motion* motions[] = {&j->xMotion, &j->yMotion, &j->zMotion};
            *motions[axis] = Motion::Limited;
            Vector3 push(0);
            push[axis] = sign * 2000;  // 200 m/s² on 10 kg
            auto* rb = j->GetComponent<Rigidbody>();
            for (int i = 0; i < 75; ++i) {
                Vector3 shove(600);  // on the locked axes too: they must not give
                shove[axis] = 0;
                rb->AddForce(push + shove);
                w.Frame(kStep);
            }
            SCOPED_TRACE(testing::Message() << "axis " << axis << ", sign " << sign);
            const Vector3 p = rb->transform().position();
            Vector3 expected(0);
            expected[axis] = sign * kLimitM;
            EXPECT_NEAR(p[axis], expected[axis], 0.02f);
            EXPECT_LT(glm::length(p - expected), 0.03f) << "the locked axes held";
            EXPECT_LT(DegreesOffAxis(rb->transform().rotation(), Vector3(1, 0, 0)), 0.5f);
        }
}

// The kingpin case: a 2 t load hangs from a locked anchor under a body that drives off hard;
// the anchor stays together and the load swings against its angular limits, no further.
TEST(JointLimits, ALockedAnchorCarriesAHangingLoadBehindAMovingBody) {
    World w;
    Rigidbody* carrier = Cube(w, "Carrier", Vector3(0, 10, 0), 8000);
    carrier->useGravity = false;
    carrier->constraints =
        RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation;
    Rigidbody* load = Cube(w, "Load", Vector3(0, 8.5f, 0), 2000);
    auto* j = load->gameObject().AddComponent<ConfigurableJoint>();
    j->connectedBody = carrier;
    j->anchor = Vector3(0, 1, 0);  // half a metre above the load's top face
    j->xMotion = j->yMotion = j->zMotion = Motion::Locked;
    j->angularXMotion = j->angularYMotion = j->angularZMotion = Motion::Limited;
    j->lowAngularXLimit.limit = -10;
    j->highAngularXLimit.limit = 10;
    j->angularYLimit.limit = 10;
    j->angularZLimit.limit = 10;
    float worstErrorM = 0, worstTiltDegrees = 0;
    for (int i = 0; i < 150; ++i) {
        // 15 m/s² up to 8 m/s: far more than the 10° limit lets a free pendulum follow.
        carrier->SetVelocity(Vector3(0, 0, std::min(8.f, i * 15 * kStep)));
        w.Frame(kStep);
        worstErrorM = std::max(worstErrorM, j->AnchorError());
        const float tilt = glm::degrees(std::acos(std::clamp(load->transform().up().y, -1.f, 1.f)));
        worstTiltDegrees = std::max(worstTiltDegrees, tilt);
    }
    EXPECT_LT(worstErrorM, 0.01f);
    EXPECT_GT(worstTiltDegrees, 9.f) << "the start swung the load against its limit";
    EXPECT_LT(worstTiltDegrees, 10.5f) << "and no further";
    EXPECT_NEAR(load->velocity().z, 8, 1.f) << "carried along at the carrier's speed";
}

}  // namespace
}  // namespace boleia

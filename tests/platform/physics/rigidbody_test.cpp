// Rigid bodies: linear and angular drag follow their per-step rule (and are live), drag and
// gravity settle at a terminal speed, and a body switched to kinematic and back holds its pose,
// ignores gravity and forces, and falls again without the speed it had before.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace boleia {
namespace {

constexpr float kStep = 0.02f;

Rigidbody* Cube(World& w, const char* name, Vector3 at, float massKg = 10) {
    GameObject* o = w.CreateObject(name);
    o->transform().localPosition = at;
    o->AddComponent<BoxCollider>()->size = Vector3(1);
    auto* rb = o->AddComponent<Rigidbody>();
    rb->mass = massKg;
    return rb;
}

void Steps(World& w, int n) {
    for (int i = 0; i < n; ++i) w.Frame(kStep);
}

// What the drag rule leaves of a speed after n steps: each step scales it by 1 / (1 + drag·dt).
float AfterDrag(float speed, float drag, int steps) {
    return speed / std::pow(1 + drag * kStep, float(steps));
}

TEST(Drag, LinearAndAngularDragScaleSpeedByTheirRuleEachStep) {
    struct Case {
        float drag, angularDrag;
    } cases[] = {{0, 0}, {0.5f, 0}, {3, 0}, {0, 2}, {1, 6}};
    const Vector3 v0(8, 0, 0), w0(0, 4, 0);  // a cube spun about a principal axis
    constexpr int kSteps = 25;
    for (const Case& c : cases) {
        World w;
        Rigidbody* rb = Cube(w, "Puck", Vector3(0));
        rb->useGravity = false;
        rb->drag = c.drag;
        rb->angularDrag = c.angularDrag;
        rb->SetVelocity(v0);
        rb->SetAngularVelocity(w0);
        Steps(w, kSteps);
        const float v = AfterDrag(v0.x, c.drag, kSteps),
                    spin = AfterDrag(w0.y, c.angularDrag, kSteps);
        SCOPED_TRACE(testing::Message() << "drag " << c.drag << ", angular drag " << c.angularDrag);
        EXPECT_NEAR(rb->velocity().x, v, v * 2e-3f);
        EXPECT_NEAR(rb->angularVelocity().y, spin, spin * 2e-3f);
        EXPECT_NEAR(glm::length(rb->velocity() - Vector3(rb->velocity().x, 0, 0)), 0, 1e-3f)
            << "drag slows, it does not steer";
    }
}

TEST(Drag, ChangingDragTakesEffectAtTheNextStep) {
    World w;
    Rigidbody* rb = Cube(w, "Puck", Vector3(0));
    rb->useGravity = false;
    rb->drag = 0;
    rb->SetVelocity(Vector3(0, 0, 6));
    Steps(w, 10);
    EXPECT_NEAR(rb->velocity().z, 6, 1e-4f) << "no drag, no loss";
    rb->drag = 4;
    Steps(w, 10);
    EXPECT_NEAR(rb->velocity().z, AfterDrag(6, 4, 10), 0.01f);
    rb->drag = 0;
    const float kept = rb->velocity().z;
    Steps(w, 10);
    EXPECT_NEAR(rb->velocity().z, kept, 1e-4f);
}

// Each step first scales the speed by 1 / (1 + drag·dt), then gravity adds g·dt, so a falling
// body settles where the two balance: g·(1 + drag·dt) / drag.
TEST(Drag, AFallingBodySettlesWhereDragTakesBackWhatGravityAdds) {
    for (float drag : {1.f, 2.f, 5.f}) {
        World w;
        Rigidbody* rb = Cube(w, "Drop", Vector3(0, 1000, 0));
        rb->drag = drag;
        Steps(w, int(10 / drag / kStep));  // ten time constants
        const float terminal = 9.81f * (1 + drag * kStep) / drag;
        EXPECT_NEAR(-rb->velocity().y, terminal, terminal * 2e-3f) << "drag " << drag;
    }
}

TEST(Kinematic, ASwitchedBodyHoldsItsPoseAndIgnoresGravityAndForces) {
    World w;
    Rigidbody* rb = Cube(w, "Crate", Vector3(0, 50, 0));
    Steps(w, 25);
    ASSERT_LT(rb->velocity().y, -4.f) << "falling before the switch";
    rb->isKinematic = true;
    Steps(w, 1);
    const Vector3 held = rb->transform().position();
    const Quaternion heldRotation = rb->transform().rotation();
    for (int i = 0; i < 25; ++i) {
        rb->AddForce(Vector3(5000, 5000, 0));
        rb->AddTorque(Vector3(0, 0, 800));
        rb->AddForce(Vector3(0, 0, 40), ForceMode::VelocityChange);
        w.Frame(kStep);
    }
    EXPECT_NEAR(glm::distance(rb->transform().position(), held), 0, 1e-4f);
    EXPECT_NEAR(std::abs(glm::dot(rb->transform().rotation(), heldRotation)), 1, 1e-6f);
    EXPECT_NEAR(glm::length(rb->velocity()), 0, 1e-4f);

    // It follows the pose it is given: set on its Transform, or moved to during the next step.
    rb->transform().SetPosition(Vector3(3, 20, 0));
    Steps(w, 1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(3, 30, 0), Vector3(0, -1, 0), hit, 20));
    EXPECT_EQ(hit.rigidbody(), rb);
    EXPECT_NEAR(hit.point.y, 20.5f, 1e-3f);
    rb->MovePosition(Vector3(3, 20, 1));
    Steps(w, 1);
    EXPECT_NEAR(glm::distance(rb->transform().position(), Vector3(3, 20, 1)), 0, 1e-4f);
    EXPECT_NEAR(rb->velocity().z, 1 / kStep, 0.01f) << "its speed is the speed of the move";
}

TEST(Kinematic, SwitchedBackItFallsWithTheSpeedOfItsLastKinematicStep) {
    struct Case {
        const char* name;
        Vector3 kinematicVelocity;  // moved at this speed while kinematic, metres per second
    } cases[] = {{"held still", Vector3(0)}, {"carried sideways", Vector3(5, 0, 0)}};
    for (const Case& c : cases) {
        World w;
        Rigidbody* rb = Cube(w, "Crate", Vector3(0, 50, 0));
        Steps(w, 25);  // falling at about 5 m/s
        rb->isKinematic = true;
        for (int i = 0; i < 10; ++i) {
            rb->MovePosition(rb->transform().position() + c.kinematicVelocity * kStep);
            w.Frame(kStep);
        }
        const Vector3 released = rb->transform().position();
        rb->isKinematic = false;
        constexpr int kSteps = 10;
        Steps(w, kSteps);
        const float t = kSteps * kStep;
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(rb->velocity().y, -9.81f * t, 0.05f) << "no speed kept from before";
        EXPECT_NEAR(rb->velocity().x, c.kinematicVelocity.x, 0.01f);
        EXPECT_NEAR(released.y - rb->transform().position().y, 0.5f * 9.81f * t * t, 0.03f);
        EXPECT_NEAR(rb->transform().position().x, released.x + c.kinematicVelocity.x * t, 0.01f);
    }
}

}  // namespace
}  // namespace boleia

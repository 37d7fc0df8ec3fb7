// Physics layer: trigger order, disabled colliders, queries with masks, capsule.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics.h"

namespace boleia {
namespace {

// Each test builds a small world from boxes, advances it in 0.02 s frames, and then checks what
// was reported or where things ended up. Trigger and collision tests hang a Recorder on an object
// and point it at a vector owned by the test, so the order of callbacks can be compared as plain
// text. The query tests ask Physics directly, and the character test drives a controller by hand,
// one move per frame.
struct Recorder : Behaviour {
    std::vector<std::string>* log = nullptr;
    void OnTriggerEnter(Collider& o) override { log->push_back("enter:" + o.gameObject().name); }
    void OnTriggerStay(Collider& o) override {
        // Repeated stays with the same object collapse into one entry, so the expected logs do not
        // depend on how many steps an overlap lasts. The empty check must come first, as back()
        // needs an element.
        if (log->empty() || log->back() != "stay:" + o.gameObject().name)
            log->push_back("stay:" + o.gameObject().name);
    }
    void OnTriggerExit(Collider& o) override { log->push_back("exit:" + o.gameObject().name); }
    void OnCollisionEnter(const Collision& c) override {
        log->push_back("hit:" + c.collider->gameObject().name);
        speed = c.relativeSpeed();
    }
    float speed = 0;
};

// The box gets a collider and no Rigidbody. Floors, walls and zones stay that way; a test that
// wants a moving body adds one to the returned object.
GameObject* Box(World& w, const char* name, Vector3 at, Vector3 size, bool trigger = false) {
    GameObject* o = w.CreateObject(name);
    o->transform().localPosition = at;
    auto* b = o->AddComponent<BoxCollider>();
    b->size = size;
    b->isTrigger = trigger;
    return o;
}

TEST(Triggers, EnterStayExitInOrderForBothSides) {
    World w;
    std::vector<std::string> zone, mover;
    Box(w, "Zone", Vector3(0, 0, 0), Vector3(2), true)->AddComponent<Recorder>()->log = &zone;
    GameObject* m = Box(w, "Mover", Vector3(-5, 0, 0), Vector3(0.5f));
    auto* rb = m->AddComponent<Rigidbody>();
    rb->isKinematic = true;
    m->AddComponent<Recorder>()->log = &mover;
    // The mover goes from x = -5 to 5 in steps of 0.1. The half sizes 1 and 0.25 make it overlap
    // the zone while |x| < 1.25, about 25 frames, so it cannot jump across unseen.
    for (int i = 0; i <= 100; ++i) {
        m->transform().localPosition.x = -5 + i * 0.1f;
        w.Frame(0.02f);
    }
    EXPECT_EQ(zone, (std::vector<std::string>{"enter:Mover", "stay:Mover", "exit:Mover"}));
    EXPECT_EQ(mover, (std::vector<std::string>{"enter:Zone", "stay:Zone", "exit:Zone"}));
}

TEST(Triggers, DisablingAColliderInsideEndsItsStay) {
    World w;
    std::vector<std::string> zone;
    Box(w, "Zone", Vector3(0), Vector3(4), true)->AddComponent<Recorder>()->log = &zone;
    GameObject* m = Box(w, "Crate", Vector3(0), Vector3(0.5f));
    m->AddComponent<Rigidbody>()->isKinematic = true;
    // The first frame yields the enter and the second the stay. After that, switching the collider
    // off yields an exit although nothing moved, and switching it on counts as a new enter.
    w.Frame(0.02f);
    w.Frame(0.02f);
    m->GetComponent<BoxCollider>()->SetEnabled(false);
    w.Frame(0.02f);
    m->GetComponent<BoxCollider>()->SetEnabled(true);
    w.Frame(0.02f);
    EXPECT_EQ(zone,
              (std::vector<std::string>{"enter:Crate", "stay:Crate", "exit:Crate", "enter:Crate"}));
}

// A turned trigger reports what touches its faces, not what only enters its bounding box.
TEST(Triggers, TurnedBoxTriggerReportsTrueOverlapsOnly) {
    // Turned by 45°, the zone's corner lies at √2 ≈ 1.41 on the x axis. The crate at (0.9, 0, 0.9)
    // is 1.27 from the centre along the face normal and reaches 0.14 back towards it, so it stays
    // outside the face at 1. At x = 1.45 its near side is at 1.35, inside the corner.
    struct Case {
        Vector3 at;
        bool inside;
    } cases[] = {{Vector3(0.9f, 0, 0.9f), false},  // in the bounding box's corner only
                 {Vector3(1.45f, 0, 0), true},     // touching the turned corner
                 {Vector3(1.8f, 0, 0), false},
                 {Vector3(0, 0.9f, 0), true}};
    for (const Case& c : cases) {
        World w;
        std::vector<std::string> zone;
        GameObject* z = Box(w, "Zone", Vector3(0), Vector3(2), true);
        z->transform().localRotation = glm::angleAxis(glm::radians(45.f), Vector3(0, 1, 0));
        z->AddComponent<Recorder>()->log = &zone;
        GameObject* m = Box(w, "Crate", c.at, Vector3(0.2f));
        m->AddComponent<Rigidbody>()->isKinematic = true;
        w.Frame(0.02f);
        EXPECT_EQ(!zone.empty(), c.inside) << c.at.x << ", " << c.at.y << ", " << c.at.z;
    }
}

TEST(Collisions, FallingBodyReportsImpactSpeed) {
    World w;
    std::vector<std::string> log;
    Box(w, "Floor", Vector3(0, -1, 0), Vector3(50, 2, 50));
    GameObject* b = Box(w, "Drop", Vector3(0, 5.25f, 0), Vector3(0.5f));
    b->AddComponent<Rigidbody>()->mass = 10;
    auto* rec = b->AddComponent<Recorder>();
    rec->log = &log;
    for (int i = 0; i < 100; ++i) w.Frame(0.02f);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "hit:Floor");
    // The box's underside starts 5 m above the floor, so it lands at √(2 * 9.81 * 5) ≈ 9.9 m/s
    // after about one second. The 100 frames last two, which leaves time to come to rest with its
    // centre at half its height.
    EXPECT_NEAR(rec->speed, std::sqrt(2 * 9.81f * 5), 1.5f);
    EXPECT_NEAR(b->transform().position().y, 0.25f, 0.05f);
}

TEST(Queries, RayAndSphereCastsHitTheRightColliderAndRespectMasks) {
    World w;
    GameObject* near = Box(w, "Near", Vector3(0, 0, 5), Vector3(1));
    near->layer = 8;
    Box(w, "Far", Vector3(0, 0, 10), Vector3(1));
    Box(w, "Zone", Vector3(0, 0, 2), Vector3(1), true);
    w.Frame(0.02f);
    // A mask has one bit per layer. ~(1 << 8) hides Near, so the cast goes on to Far; 1 << 3
    // selects a layer none of these boxes was given. Zone stands in front of both and counts only
    // when triggers are asked for.
    struct Case {
        int mask;
        QueryTriggerInteraction q;
        const char* expected;
    } cases[] = {{kAllLayers, QueryTriggerInteraction::Ignore, "Near"},
                 {~(1 << 8), QueryTriggerInteraction::Ignore, "Far"},
                 {kAllLayers, QueryTriggerInteraction::Collide, "Zone"},
                 {1 << 3, QueryTriggerInteraction::Collide, nullptr}};
    for (const Case& c : cases) {
        RaycastHit ray, sphere;
        bool r = Physics::Raycast(Vector3(0), Vector3(0, 0, 1), ray, 100, c.mask, c.q);
        bool s = Physics::SphereCast(Vector3(0), 0.3f, Vector3(0, 0, 1), sphere, 100, c.mask, c.q);
        // A null name means that both casts must miss. The row ends here because there is no
        // collider to read a name from.
        if (!c.expected) {
            EXPECT_FALSE(r);
            EXPECT_FALSE(s);
            continue;
        }
        ASSERT_TRUE(r) << c.expected;
        ASSERT_TRUE(s) << c.expected;
        EXPECT_EQ(ray.collider->gameObject().name, c.expected);
        EXPECT_EQ(sphere.collider->gameObject().name, c.expected);
    }
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(0), Vector3(0, 0, 1), hit, 100, kAllLayers,
                                 QueryTriggerInteraction::Ignore));
    // Near's front face is at 5 - 0.5 = 4.5, and its normal points back at the ray's origin.
    EXPECT_NEAR(hit.distance, 4.5f, 0.01f);
    EXPECT_NEAR(hit.normal.z, -1, 0.01f);
    Collider* found[4];
    // The sphere spans z from 4 to 6. Far begins at 9.5, so Near is the one collider found.
    EXPECT_EQ(Physics::OverlapSphere(Vector3(0, 0, 5), 1, found, kAllLayers,
                                     QueryTriggerInteraction::Ignore),
              1);
}

// Ground slabs are kilometres wide; a ray far from their centre must still land on them.
TEST(Queries, RaysHitLargeBoxesExactlyFarFromTheirCentre) {
    World w;
    GameObject* ground = Box(w, "Ground", Vector3(0, -1, 0), Vector3(20000, 2, 20000));
    GameObject* ramp = Box(w, "Ramp", Vector3(0, 0, -500), Vector3(40, 2, 40));
    ramp->transform().localRotation = glm::angleAxis(glm::radians(20.f), Vector3(1, 0, 0));
    w.Frame(0.02f);
    // The ray starts 0.45 above the ground and is 0.6 long, so a surface misplaced downwards by
    // more than 0.15 would be missed altogether. The farthest z, 9500, is still inside the half
    // length of 10000.
    for (float z : {0.f, 150.f, 1234.5f, 4000.f, 9500.f}) {
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(Vector3(3.3f, 0.45f, z), Vector3(0, -1, 0), hit, 0.6f))
            << "z " << z;
        EXPECT_NEAR(hit.distance, 0.45f, 1e-3f);
        EXPECT_EQ(&hit.collider->gameObject(), ground);
        EXPECT_NEAR(hit.normal.y, 1, 1e-4f);
    }
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vector3(0, 10, -500), Vector3(0, -1, 0), hit, 20));
    EXPECT_EQ(&hit.collider->gameObject(), ramp);
    // The ramp's top face is 1 m from its centre along its tilted up axis.
    EXPECT_NEAR(hit.point.y, 1 / std::cos(glm::radians(20.f)), 1e-3f);
    // Turning the up axis by 20° about X gives (0, cos 20°, sin 20°), hence a positive z of about
    // 0.34.
    EXPECT_NEAR(hit.normal.z, std::sin(glm::radians(20.f)), 1e-3f);
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 0.45f, 10001), Vector3(0, -1, 0), hit, 5))
        << "past the edge there is nothing";
}

TEST(Layers, IgnoredLayersPassThroughEachOther) {
    World w;
    Box(w, "Floor", Vector3(0, -1, 0), Vector3(50, 2, 50))->layer = 9;
    GameObject* b = Box(w, "Ghost", Vector3(0, 2, 0), Vector3(0.5f));
    b->layer = 10;
    b->AddComponent<Rigidbody>();
    Physics::IgnoreLayerCollision(9, 10, true);
    for (int i = 0; i < 60; ++i) w.Frame(0.02f);
    // The floor's underside is at y = -2. Free fall for 60 frames, 1.2 s, covers about 7 m from a
    // start at 2, so a body that passes through ends near -5.
    EXPECT_LT(b->transform().position().y, -2.f);
}

TEST(Character, WalksFallsAndStaysUpright) {
    World w;
    Box(w, "Floor", Vector3(0, -1, 0), Vector3(10, 2, 10));
    Box(w, "Wall", Vector3(0, 1, 4), Vector3(10, 2, 0.5f));
    GameObject* p = w.CreateObject("Player");
    p->transform().localPosition = Vector3(0, 0.05f, 0);
    auto* cc = p->AddComponent<CharacterController>();
    w.Frame(0.02f);
    for (int i = 0; i < 100; ++i) {  // walk into the wall at 3 m/s with gravity
        // Move takes a displacement for this step, not a speed. 100 steps of 0.06 would reach z =
        // 6, but the wall's face is at 3.75. The downward part presses the character onto the
        // floor, which keeps it grounded.
        cc->Move(Vector3(0, -0.2f, 3 * 0.02f));
        w.Frame(0.02f);
    }
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_GT(p->transform().position().z, 2.5f);
    EXPECT_LT(p->transform().position().z, 3.8f) << "stopped by the wall";
    EXPECT_NEAR(p->transform().position().y, 0, 0.05f);
    // 150 steps of 0.1 add up to 15 m along x, while the floor ends at 5. The edge comes after
    // about 50 steps, and the rest carry the character down by up to 0.2 each.
    for (int i = 0; i < 150; ++i) {  // walk off the edge
        cc->Move(Vector3(0.1f, -0.2f, 0));
        w.Frame(0.02f);
    }
    EXPECT_LT(p->transform().position().y, -1.f);
    EXPECT_NEAR(p->transform().up().y, 1, 1e-5f);
}

}  // namespace
}  // namespace boleia

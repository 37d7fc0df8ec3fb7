// Character capsule: collide-and-slide sweeps, step climbing and ground snapping.
#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/physics/physics_internal.h"

namespace boleia {
namespace detail {
namespace {

// Collects the nearest blocking contact of one capsule sweep. The sweep lambda in MoveCharacter
// fills in self, owner, layer and direction before each use; normal is meaningful only once hit is
// true.
struct CapsuleSweep : btCollisionWorld::ConvexResultCallback {
    const btCollisionObject* self;
    PhysicsWorld* owner;
    int layer;
    btVector3 direction;
    btVector3 normal{0, 0, 0};
    bool hit = false;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == self) return false;
        auto* info = static_cast<const ObjInfo*>(o->getUserPointer());
        // Triggers and objects without an ObjInfo never block the capsule; the rest is decided by
        // the layer matrix.
        if (!info || info->kind == ObjKind::Trigger) return false;
        return owner->LayersCollide(layer, info->layer);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        // Bullet may report the normal in the hit object's local frame; rotate it to world space
        // so it can be compared with direction.
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() *
                                          r.m_hitNormalLocal;
        // Returning the fraction unchanged discards the contact. Without this, a capsule touching
        // a wall could not move away from it or along it.
        if (n.dot(direction) > -1e-4f) return m_closestHitFraction;  // moving away
        m_closestHitFraction = r.m_hitFraction;
        normal = n;
        hit = true;
        return r.m_hitFraction;
    }
};

}  // namespace
}  // namespace detail

// Works on the capsule centre in up to three stages: lift by the step height, slide horizontally,
// then slide up or sweep down. The transform is written once, at the end, so the sweeps in between
// do not disturb it.
int PhysicsWorld::MoveCharacter(CharacterController& cc, const Vector3& motion) {
    using namespace detail;
    impl_->EnsureSynced();
    Transform& t = cc.transform();
    Vector3 start = t.position();
    ColliderState* cs = cc.state_;
    // On this path grounded_, flags_ and velocity_ keep the values of the last simulated move.
    if (!cs || cs->placement != Placement::Character || !cs->object) {
        // Not in the physics world (disabled or not awake yet): move without collisions.
        t.SetPosition(start + motion);
        return CollisionFlags::None;
    }
    auto* capsule = static_cast<btConvexShape*>(cs->shape.get());
    const Vector3 up(0, 1, 0);
    float skin = std::max(cc.skinWidth, 0.001f);
    // Smallest upward normal component that counts as walkable. With slopeLimit 45 it is about
    // 0.707: a 30 degree slope (0.866) passes, a 60 degree one (0.5) does not.
    float minUp = std::cos(glm::radians(std::clamp(cc.slopeLimit, 0.f, 90.f)));
    Vector3 offset = cc.center * glm::abs(t.lossyScale());
    Vector3 pos = start + offset;
    int flags = CollisionFlags::None;

    // Sweeps the capsule by delta; returns the fraction travelled and the hit normal.
    auto sweep = [&](const Vector3& from, const Vector3& delta, Vector3& normal) -> float {
        float len = glm::length(delta);
        if (len < 1e-6f) return 1;
        CapsuleSweep cb;
        cb.self = cs->object.get();
        cb.owner = this;
        cb.layer = cs->layer;
        cb.direction = ToBt(delta / len);
        // Sweep further than asked by the skin width, so that a surface just beyond the end point
        // is noticed before the gap to it closes.
        Vector3 to = from + delta + delta / len * skin;
        impl_->world->convexSweepTest(capsule, ToBt(from, QuaternionIdentity()),
                                      ToBt(to, QuaternionIdentity()), cb,
                                      impl_->world->getDispatchInfo().m_allowedCcdPenetration);
        if (!cb.hit) return 1;
        normal = glm::normalize(FromBt(cb.normal));
        // Convert back to the requested length, less the skin. For len 0.1, skin 0.02 and a hit at
        // fraction 0.5, the capsule travels 0.12 * 0.5 - 0.02 = 0.04, so 0.4 is returned. Already
        // inside the skin gives 0, never a step backwards.
        float travelled = std::max(0.f, float(cb.m_closestHitFraction) * (len + skin) - skin);
        return std::clamp(travelled / len, 0.f, 1.f);
    };
    auto classify = [&](const Vector3& n) {
        if (n.y >= minUp - 1e-4f)
            flags |= CollisionFlags::Below;
        else if (n.y < -0.3f)
            flags |= CollisionFlags::Above;
        else
            flags |= CollisionFlags::Sides;
    };
    // Moves along delta, sliding on what it hits; steep slopes do not lift the capsule.
    auto slide = [&](Vector3 delta, bool horizontal) {
        // Each pass may meet a new surface, as in a corner; the cap of four bounds the cost, and
        // motion left after it is dropped.
        for (int i = 0; i < 4 && glm::length(delta) > 1e-5f; ++i) {
            Vector3 n;
            float f = sweep(pos, delta, n);
            pos += delta * f;
            if (f >= 1) return;
            classify(n);
            Vector3 rest = delta * (1 - f);
            // Remove the part that points into the surface. Moving 1 m along x into a 30 degree
            // slope, normal (-0.5, 0.866, 0), leaves (0.75, 0.433, 0), which climbs it.
            rest -= n * glm::dot(rest, n);
            if (horizontal && n.y < minUp && rest.y > 0) rest.y = 0;
            delta = rest;
        }
    };

    float vertical = motion.y;
    Vector3 horizontal(motion.x, 0, motion.z);
    float lifted = 0;
    // Lift first so the horizontal slide passes over low obstacles. Upward motion skips this, and
    // the lift is itself a sweep, so a low ceiling shortens it.
    if (glm::length(horizontal) > 1e-6f && cc.stepOffset > 0 && vertical <= 0) {
        Vector3 n;
        float f = sweep(pos, up * cc.stepOffset, n);
        lifted = cc.stepOffset * f;
        pos += up * lifted;
    }
    slide(horizontal, true);
    if (vertical > 0) {
        slide(up * vertical, false);
    } else {
        // Undo the lift and add the requested fall: lifted 0.3 with vertical -0.02 sweeps down
        // 0.32. On a step the sweep stops early and the capsule stays on top.
        float down = lifted - vertical;
        if (down > 0) {
            Vector3 n;
            float f = sweep(pos, -up * down, n);
            pos -= up * (down * f);
            if (f < 1) {
                classify(n);
                if (n.y < minUp) {
                    // Landed on a steep face: slide down it with what is left.
                    Vector3 rest = -up * (down * (1 - f));
                    // With 0.1 m left on a 60 degree face, normal (0.866, 0.5, 0), this gives
                    // (0.043, -0.075, 0): down and outwards along the face.
                    rest -= n * glm::dot(rest, n);
                    slide(rest, false);
                }
            }
        }
    }
    Vector3 end = pos - offset;
    // Tiny moves are discarded to stop jitter, but the contact flags gathered on the way still
    // count.
    if (glm::length(end - start) < cc.minMoveDistance) end = start;
    t.SetPosition(end);
    float dt = world_.time().deltaTime;
    // Velocity is the distance really covered, not the one requested, so a blocked character reads
    // near zero. A zero time step keeps the previous value.
    if (dt > 0) cc.velocity_ = (end - start) / dt;
    cc.flags_ = flags;
    cc.grounded_ = (flags & CollisionFlags::Below) != 0;
    impl_->UpdateStandalonePose(*cs, true);
    return flags;
}

}  // namespace boleia

// Scene queries: rays, sphere sweeps and sphere overlaps with layer masks and trigger choice.
#include <algorithm>
#include <cmath>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include "platform/core/log.h"
#include "platform/physics/physics_internal.h"

namespace boleia {
namespace detail {

namespace {
// Which collider a query touched on an object (compound children carry their own).
struct QueryFilter {
    const PhysicsImpl* impl;
    int mask;
    bool hitTriggers;
    const btCollisionObject* ignore;
    const std::vector<const btCollisionObject*>* ignoreMore = nullptr;

    // Coarse test per Bullet object, before any shape is tested. Collider below decides again for
    // the single collider that was hit.
    bool Object(const btCollisionObject* o) const {
        if (o == ignore) return false;
        if (ignoreMore && std::find(ignoreMore->begin(), ignoreMore->end(), o) != ignoreMore->end())
            return false;
        auto* info = static_cast<const ObjInfo*>(o->getUserPointer());
        if (!info) return false;
        if (info->kind == ObjKind::Trigger && !hitTriggers) return false;
        if (info->kind == ObjKind::Body) return true;  // children checked one by one
        return (mask >> (info->layer & 31)) & 1;
    }
    // Rejects a hit that maps to no collider, then applies the layer mask. For a compound body
    // this is where the mask takes effect, since its children may be on different layers.
    bool Collider(const ColliderState* cs) const {
        return cs && cs->collider && ((mask >> (cs->layer & 31)) & 1);
    }
};

struct RayCallback : btCollisionWorld::RayResultCallback {
    QueryFilter filter;
    const PhysicsImpl* impl;
    btVector3 from, to;
    ColliderState* hit = nullptr;
    btVector3 normal;
    // Replaces Bullet's group and mask test with the query's own rules.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.Object(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        // For a compound this is the child's index. Without shape info 0 stands in, which suits an
        // object with a single collider.
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
        ColliderState* cs = impl->ColliderFromHit(r.m_collisionObject, child);
        // Returning the old fraction leaves the search range as it was, so a filtered collider
        // does not hide one behind it.
        if (!filter.Collider(cs)) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        hit = cs;
        // The normal may arrive in the object's frame; only the rotation applies, since a normal
        // is a direction.
        normal = normalInWorld
                     ? r.m_hitNormalLocal
                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
};

// Boxes are ray-tested exactly (slabs in the box's frame): Bullet's convex ray casts lose
// hits on large boxes, such as a ground slab, a hundred metres from their centre.
bool RayBox(const btBoxShape& box, const btTransform& pose, const btVector3& from,
            const btVector3& to, btScalar& fraction, btVector3& normal) {
    // Works in the box's frame, where each pair of faces is a slab along one axis. The ray is f +
    // t * d with t from 0 to 1. It is inside the box while it is inside all three slabs, so the
    // latest entry and the earliest exit bound the hit. For half extents (50, 0.5, 50) at the
    // origin and a ray from y = 10 to y = -10, the y slab gives enter 0.475 and exit 0.525, a hit
    // at y = 0.5 with the normal up.
    btVector3 f = pose.invXform(from);
    btVector3 d = pose.invXform(to) - f;
    btVector3 h = box.getHalfExtentsWithMargin();
    btScalar enter = -BT_LARGE_FLOAT, exit = BT_LARGE_FLOAT;
    int axis = -1;
    btScalar side = 0;
    for (int i = 0; i < 3; ++i) {
        // Parallel to this slab: dividing would blow up, so the ray either misses outright or this
        // axis sets no limit.
        if (std::abs(d[i]) < btScalar(1e-12)) {
            if (f[i] < -h[i] || f[i] > h[i]) return false;
            continue;
        }
        btScalar t1 = (-h[i] - f[i]) / d[i], t2 = (h[i] - f[i]) / d[i];
        if (t1 > t2) std::swap(t1, t2);
        // The face entered last is the one hit; its normal points against the ray, hence the
        // opposite sign of d.
        if (t1 > enter) {
            enter = t1;
            axis = i;
            side = d[i] > 0 ? -1 : 1;
        }
        exit = std::min(exit, t2);
    }
    // Misses the box, has it entirely behind the start, or ends before reaching it.
    if (enter > exit || exit < 0 || enter > 1) return false;
    btVector3 local(0, 0, 0);
    if (enter < 0 || axis < 0) {
        // Starting inside: the hit is here, on the side of the nearest face.
        int nearest = 0;
        for (int i = 1; i < 3; ++i)
            if (std::abs(f[i]) - h[i] > std::abs(f[nearest]) - h[nearest]) nearest = i;
        // Inside, |f| - h is negative and closest to zero at the nearest face. With half extents
        // (1, 2, 3) and a start at (0.5, 0, 0) the values are -0.5, -2 and -3, so the normal is
        // +x.
        local[nearest] = f[nearest] >= 0 ? 1 : -1;
        fraction = 0;
    } else {
        local[axis] = side;
        fraction = enter;
    }
    normal = pose.getBasis() * local;
    return true;
}

// Walks the broadphase along the ray: boxes (alone or as compound children) by RayBox,
// every other shape by Bullet's own test.
struct ExactRayWalk : btBroadphaseRayCallback {
    // Shared by the box tests and Bullet's own: its closest fraction shrinks as hits arrive, so
    // one result covers both paths.
    btCollisionWorld::RayResultCallback& cb;
    btVector3 from, to;
    btTransform fromPose, toPose;
    ExactRayWalk(btCollisionWorld::RayResultCallback& c, const btVector3& a, const btVector3& b)
        : cb(c), from(a), to(b) {
        fromPose.setIdentity();
        fromPose.setOrigin(a);
        toPose.setIdentity();
        toPose.setOrigin(b);
        // The ends must differ, or there is no direction to normalise. PhysicsWorld::Raycast
        // rejects zero lengths before it gets here.
        btVector3 dir = (b - a).normalized();
        for (int i = 0; i < 3; ++i) {
            // The broadphase tree uses these inverses, signs and the length to skip boxes the ray
            // cannot meet. A large number replaces the infinite inverse of a zero component.
            m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = dir.dot(b - a);
    }
    void Report(btCollisionObject* o, int child, btScalar fraction, const btVector3& normal) {
        // RayCallback stores whatever it is given, so a farther hit has to be stopped here or it
        // would replace a nearer one.
        if (fraction >= cb.m_closestHitFraction) return;
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = -1;
        info.m_triangleIndex = child;
        // A child of -1 means a lone box, which passes no shape info. RayBox already returns world
        // normals, hence the true below.
        btCollisionWorld::LocalRayResult r(o, child >= 0 ? &info : nullptr, normal, fraction);
        cb.addSingleResult(r, true);
    }
    bool process(const btBroadphaseProxy* proxy) override {
        // Nothing can be nearer than a hit at the start itself, so the remaining objects are
        // skipped.
        if (cb.m_closestHitFraction == 0) return false;
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!cb.needsCollision(o->getBroadphaseHandle())) return true;
        const btCollisionShape* shape = o->getCollisionShape();
        const btTransform& pose = o->getWorldTransform();
        btScalar fraction;
        btVector3 normal;
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            if (RayBox(*static_cast<const btBoxShape*>(shape), pose, from, to, fraction, normal))
                Report(o, -1, fraction, normal);
            return true;
        }
        if (const btCompoundShape* compound = CompoundOfBoxes(shape)) {
            for (int i = 0; i < compound->getNumChildShapes(); ++i) {
                auto* box = static_cast<const btBoxShape*>(compound->getChildShape(i));
                // Child transforms are relative to the compound, so the object's pose is applied
                // first. All children are tried, since their order says nothing about distance.
                if (RayBox(*box, pose * compound->getChildTransform(i), from, to, fraction, normal))
                    Report(o, i, fraction, normal);
            }
            return true;
        }
        // Bullet reads the closest fraction from cb and reports through the same addSingleResult,
        // so these hits compete with the box hits.
        btCollisionWorld::rayTestSingle(fromPose, toPose, o, shape, pose, cb);
        return true;
    }
};

struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    QueryFilter filter;
    const PhysicsImpl* impl;
    btVector3 direction;
    ColliderState* hit = nullptr;
    btVector3 normal, point;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.Object(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    // Keeps the nearest accepted hit. Each rejection returns the current fraction, so the sweep
    // goes on past that surface.
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
        ColliderState* cs = impl->ColliderFromHit(r.m_hitCollisionObject, child);
        if (!filter.Collider(cs)) return m_closestHitFraction;
        btVector3 nrm = normalInWorld ? r.m_hitNormalLocal
                                      : r.m_hitCollisionObject->getWorldTransform().getBasis() *
                                            r.m_hitNormalLocal;
        // Surfaces we move away from do not stop the sweep (no sticking to walls).
        if (nrm.dot(direction) > -1e-4f) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        hit = cs;
        normal = nrm;
        // Despite its name, Bullet fills this with a world position for sweeps, so it needs no
        // transform.
        point = r.m_hitPointLocal;
        return r.m_hitFraction;
    }
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    QueryFilter filter;
    const PhysicsImpl* impl;
    const btCollisionObject* self;
    std::vector<ColliderState*> found;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.Object(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    // Called for each contact point, so one collider can turn up many times; found keeps it once.
    // Points with a positive distance are near misses, not overlaps.
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        if (cp.getDistance() > 0) return 0;
        // Bullet may pass the probe on either side, so the other object has to be picked out.
        const btCollisionObjectWrapper* other = w0->getCollisionObject() == self ? w1 : w0;
        ColliderState* cs = impl->ColliderFromWrapper(other);
        if (filter.Collider(cs) && std::find(found.begin(), found.end(), cs) == found.end())
            found.push_back(cs);
        return 0;
    }
};
}  // namespace

// Maps a hit object back to a collider. Static, trigger and character objects carry theirs
// directly, so child, which may be a triangle index, is ignored for them. A body looks child up in
// children, which must therefore stay in the compound's order. An index out of range falls back to
// the first child, and a body without children gives null.
ColliderState* PhysicsImpl::ColliderFromHit(const btCollisionObject* o, int child) const {
    auto* info = static_cast<const ObjInfo*>(o->getUserPointer());
    if (!info) return nullptr;
    if (info->kind != ObjKind::Body) return info->collider;
    const BodyState* bs = info->body;
    if (!bs || bs->children.empty()) return nullptr;
    if (child < 0 || child >= int(bs->children.size())) child = 0;
    return bs->children[size_t(child)];
}

// Walks from the touched shape outwards and takes the first shape that carries a ColliderState. If
// none does, the object and child index decide, as for ray hits.
ColliderState* PhysicsImpl::ColliderFromWrapper(const btCollisionObjectWrapper* w) const {
    for (const btCollisionObjectWrapper* p = w; p; p = p->m_parent)
        if (void* cs = p->getCollisionShape()->getUserPointer())
            return static_cast<ColliderState*>(cs);
    return ColliderFromHit(w->getCollisionObject(), w->m_index);
}

// Nearest hit between two world points. hit and fraction are written only when this returns true,
// so callers must check the result before reading them.
bool PhysicsImpl::RayClosest(const btVector3& from, const btVector3& to, int mask, bool hitTriggers,
                             const btCollisionObject* ignore, RaycastHit& hit, float& fraction) {
    RayCallback cb;
    cb.filter = {this, mask, hitTriggers, ignore};
    if (ignore)
        if (auto* info = static_cast<const ObjInfo*>(ignore->getUserPointer()))
            if (info->body) cb.filter.ignoreMore = nullptr;
    cb.impl = this;
    // GJK ray casts stay exact on large boxes (ground slabs), where sub-simplex casts drift.
    cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    cb.from = from;
    cb.to = to;
    ExactRayWalk walk(cb, from, to);
    world->getBroadphase()->rayTest(from, to, walk);
    if (!cb.hit) return false;
    fraction = float(cb.m_closestHitFraction);
    // The fraction runs from 0 at from to 1 at to. On a 20 m ray, 0.25 gives a point and distance
    // 5 m along.
    hit.point = FromBt(from.lerp(to, cb.m_closestHitFraction));
    hit.normal = glm::normalize(FromBt(cb.normal));
    hit.distance = float((to - from).length() * cb.m_closestHitFraction);
    hit.collider = cb.hit->collider;
    return true;
}

}  // namespace detail

// [SECTION] PhysicsWorld queries
namespace {
// An explicit choice wins; UseGlobal defers to the world's setting.
bool HitTriggers(const PhysicsWorld& pw, QueryTriggerInteraction q) {
    return q == QueryTriggerInteraction::Collide ||
           (q == QueryTriggerInteraction::UseGlobal && pw.queriesHitTriggers);
}
constexpr float kFar = 1e5f;  // what an infinite query reaches, metres
}  // namespace

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                           float maxDistance, int layerMask, QueryTriggerInteraction q) {
    impl_->EnsureSynced();
    float len = glm::length(direction);
    // Written as !(x > 0) so that a NaN distance is refused too. A direction this short cannot be
    // normalised reliably.
    if (len < 1e-8f || !(maxDistance > 0)) return false;
    Vector3 d = direction / len;
    // An infinite distance has to be cut before it is multiplied: infinity times a zero component
    // of d would give NaN coordinates.
    float reach = std::min(maxDistance, kFar);
    float fraction;
    return impl_->RayClosest(detail::ToBt(origin), detail::ToBt(origin + d * reach), layerMask,
                             HitTriggers(*this, q), nullptr, hit, fraction);
}

// Sweeps a sphere between two poses without rotation and keeps the nearest surface it moves
// towards. Surfaces that it slides along or leaves are ignored by SweepCallback.
bool PhysicsWorld::SphereCast(const Vector3& origin, float radius, const Vector3& direction,
                              RaycastHit& hit, float maxDistance, int layerMask,
                              QueryTriggerInteraction q) {
    impl_->EnsureSynced();
    float len = glm::length(direction);
    if (len < 1e-8f || !(maxDistance > 0) || !(radius > 0)) return false;
    Vector3 d = direction / len;
    float reach = std::min(maxDistance, kFar);
    btSphereShape sphere(radius);
    detail::SweepCallback cb;
    cb.filter = {impl_.get(), layerMask, HitTriggers(*this, q), nullptr};
    cb.impl = impl_.get();
    cb.direction = detail::ToBt(d);
    btTransform from(btQuaternion::getIdentity(), detail::ToBt(origin));
    btTransform to(btQuaternion::getIdentity(), detail::ToBt(origin + d * reach));
    impl_->world->convexSweepTest(&sphere, from, to, cb);
    if (!cb.hit) return false;
    // This is how far the centre travels before contact, not the distance to the contact point. A
    // reach of 10 with fraction 0.4 gives 4.
    hit.distance = reach * float(cb.m_closestHitFraction);
    hit.point = detail::FromBt(cb.point);
    hit.normal = glm::normalize(detail::FromBt(cb.normal));
    hit.collider = cb.hit->collider;
    return true;
}

int PhysicsWorld::OverlapSphere(const Vector3& center, float radius, std::span<Collider*> results,
                                int layerMask, QueryTriggerInteraction q) {
    impl_->EnsureSynced();
    if (!(radius > 0)) return 0;
    btSphereShape sphere(radius);
    // A temporary object that is never added to the world, so it cannot affect the simulation or
    // be found by other queries.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), detail::ToBt(center)));
    detail::OverlapCallback cb;
    cb.filter = {impl_.get(), layerMask, HitTriggers(*this, q), nullptr};
    cb.impl = impl_.get();
    cb.self = &probe;
    impl_->world->contactTest(&probe, cb);
    int n = 0;
    for (detail::ColliderState* cs : cb.found) {
        // Stops when the caller's buffer is full, so the return value counts the entries written,
        // not the overlaps found.
        if (n >= int(results.size())) break;
        results[size_t(n++)] = cs->collider;
    }
    return n;
}

// [SECTION] Physics: the current world's settings and queries
namespace {
// The current World's physics, created on first use. Without a World it logs an error and returns
// null, and each caller then falls back to a default.
PhysicsWorld* Current() {
    World* w = World::Current();
    if (!w) {
        Log::Error("Physics: no current world; create a World first");
        return nullptr;
    }
    return &PhysicsWorld::Of(*w);
}
}  // namespace

Vector3 Physics::gravity() {
    PhysicsWorld* pw = Current();
    // The fallback equals the initial gravity of a PhysicsWorld.
    return pw ? pw->gravity : Vector3(0, -9.81f, 0);
}
void Physics::SetGravity(const Vector3& g) {
    if (PhysicsWorld* pw = Current()) pw->gravity = g;
}
void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (PhysicsWorld* pw = Current()) pw->IgnoreLayerCollision(a, b, ignore);
}
bool Physics::GetIgnoreLayerCollision(int a, int b) {
    PhysicsWorld* pw = Current();
    return pw && pw->GetIgnoreLayerCollision(a, b);
}
bool Physics::queriesHitTriggers() {
    PhysicsWorld* pw = Current();
    // With no world this reports true, the initial setting of a PhysicsWorld.
    return !pw || pw->queriesHitTriggers;
}
void Physics::SetQueriesHitTriggers(bool value) {
    if (PhysicsWorld* pw = Current()) pw->queriesHitTriggers = value;
}
bool Physics::Raycast(const Vector3& o, const Vector3& d, RaycastHit& hit, float maxDistance,
                      int mask, QueryTriggerInteraction q) {
    PhysicsWorld* pw = Current();
    return pw && pw->Raycast(o, d, hit, maxDistance, mask, q);
}
bool Physics::Raycast(const Vector3& o, const Vector3& d, float maxDistance, int mask,
                      QueryTriggerInteraction q) {
    RaycastHit hit;
    return Raycast(o, d, hit, maxDistance, mask, q);
}
bool Physics::Linecast(const Vector3& a, const Vector3& b, RaycastHit& hit, int mask,
                       QueryTriggerInteraction q) {
    // Raycast normalises b - a, and the length puts the end back at b. Two equal points have no
    // direction and report no hit.
    return Raycast(a, b - a, hit, glm::length(b - a), mask, q);
}
bool Physics::SphereCast(const Vector3& o, float r, const Vector3& d, RaycastHit& hit,
                         float maxDistance, int mask, QueryTriggerInteraction q) {
    PhysicsWorld* pw = Current();
    return pw && pw->SphereCast(o, r, d, hit, maxDistance, mask, q);
}
int Physics::OverlapSphere(const Vector3& c, float r, std::span<Collider*> results, int mask,
                           QueryTriggerInteraction q) {
    PhysicsWorld* pw = Current();
    return pw ? pw->OverlapSphere(c, r, results, mask, q) : 0;
}
bool Physics::CheckSphere(const Vector3& c, float r, int mask, QueryTriggerInteraction q) {
    // One slot is enough: a single overlap already answers the question.
    Collider* one[1];
    return OverlapSphere(c, r, one, mask, q) > 0;
}

}  // namespace boleia

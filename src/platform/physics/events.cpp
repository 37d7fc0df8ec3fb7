// Trigger enter / stay / exit and collision enter, found after each step and delivered to
// the components of the collider's object and of its rigid body's object.
#include <algorithm>

#include "platform/physics/physics_internal.h"

namespace boleia::detail {

namespace {
// Sorting the two addresses first makes the key independent of argument order, so (a, b) and (b,
// a) share one map entry. Two triggers that overlap each find the other, and this keeps them from
// counting as two pairs.
uint64_t PairKey(const void* a, const void* b) {
    auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
    if (x > y) std::swap(x, y);
    return (uint64_t(x) * 0x9E3779B97F4A7C15ull) ^ uint64_t(y);
}

// Triggers only report pairs where at least one side moves: a body or a character.
bool Moves(const ColliderState* cs) {
    return cs->body != nullptr || cs->placement == Placement::Character;
}

// Collects in found the colliders that overlap trigger. Bullet's contact tests feed it through
// addSingleResult, while the box path in FindTriggerOverlaps calls needsCollision and Add
// directly, so both routes share the same filters. The caller must set impl, owner and trigger
// first, as they have no defaults.
struct TriggerCallback : btCollisionWorld::ContactResultCallback {
    const PhysicsImpl* impl;
    PhysicsWorld* owner;
    ColliderState* trigger;
    std::vector<ColliderState*> found;
    // Replaces Bullet's default group and mask check and judges whole collision objects. The layer
    // check waits until Add, where the single collider is known, because one body can hold
    // several.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == trigger->object.get()) return false;
        auto* info = static_cast<const ObjInfo*>(o->getUserPointer());
        if (!info) return false;
        bool otherMoves =
            info->kind == ObjKind::Body || info->kind == ObjKind::Character ||
            (info->kind == ObjKind::Trigger && info->collider && Moves(info->collider));
        // A bodiless trigger still reports a body or character inside it, and a trigger on a body
        // still reports scenery.
        if (!otherMoves && !Moves(trigger)) return false;
        if (info->kind == ObjKind::Body && info->body == trigger->body) return false;
        if (info->kind == ObjKind::Trigger && info->collider && trigger->body &&
            info->collider->body == trigger->body)
            return false;
        return true;
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        // Bullet also reports near points with a positive distance, which is a gap. Zero or less
        // means touching or penetrating, the same rule BoxesOverlap follows.
        if (cp.getDistance() > 0) return 0;
        // The trigger can be on either side of the reported pair, so the other side is found by
        // comparing objects.
        const btCollisionObjectWrapper* other =
            w0->getCollisionObject() == trigger->object.get() ? w1 : w0;
        Add(impl->ColliderFromWrapper(other));
        return 0;
    }
    void Add(ColliderState* cs) {
        if (!cs || !cs->collider || cs == trigger) return;
        if (!owner->LayersCollide(trigger->layer, cs->layer)) return;
        // A contact test can report several points on one collider, and a collider must appear
        // once per trigger.
        if (std::find(found.begin(), found.end(), cs) == found.end()) found.push_back(cs);
    }
};

// Separating-axis test of two boxes (half extents, poses): true when they touch or overlap.
bool BoxesOverlap(const btVector3& ha, const btTransform& a, const btVector3& hb,
                  const btTransform& b) {
    const btMatrix3x3& ra = a.getBasis();
    const btMatrix3x3& rb = b.getBasis();
    btVector3 d = b.getOrigin() - a.getOrigin();
    btVector3 ax[3] = {ra.getColumn(0), ra.getColumn(1), ra.getColumn(2)};
    btVector3 bx[3] = {rb.getColumn(0), rb.getColumn(1), rb.getColumn(2)};
    // Each box projects onto the axis as a radius, its half extents weighted by how far its own
    // axes point along it. A gap exists when the centre distance exceeds both radii together.
    // Cross-product axes need no normalising, since both sides scale by the same length. For
    // aligned boxes with half extents 0.5 and centres 1.0 apart on X, 1.0 > 0.5 + 0.5 fails, so
    // they touch; at 1.1 they are separated.
    auto separated = [&](const btVector3& axis) {
        if (axis.length2() < 1e-10f) return false;  // parallel edges: covered by face axes
        btScalar ra2 = 0, rb2 = 0;
        for (int i = 0; i < 3; ++i) {
            ra2 += ha[i] * std::abs(ax[i].dot(axis));
            rb2 += hb[i] * std::abs(bx[i].dot(axis));
        }
        return std::abs(d.dot(axis)) > ra2 + rb2;
    };
    // One separating axis settles the answer, so the six face axes go before the nine edge cross
    // products, which cost more to form.
    for (int i = 0; i < 3; ++i)
        if (separated(ax[i]) || separated(bx[i])) return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (separated(ax[i].cross(bx[j]))) return false;
    return true;
}

// Gathers what the broadphase returns for a bounding box, so an entry need not truly overlap. It
// appends, hence the caller empties the vector first.
struct AabbCandidates : btBroadphaseAabbCallback {
    std::vector<btCollisionObject*>* out;
    bool process(const btBroadphaseProxy* proxy) override {
        out->push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

enum class EventKind { Enter, Stay, Exit, Collision };

// An event waiting for detection to finish. The colliders are held as Refs because a handler of an
// earlier event may destroy either one before this event's turn.
struct PendingEvent {
    EventKind kind;
    Ref<Collider> self, other;
    Collision collision;
};

void DeliverTo(GameObject& object, const PendingEvent& e, Collider& self, Collider& other) {
    if (!object.IsAlive() || !object.activeInHierarchy()) return;
    // The component list is copied before the first call, because a handler may add or remove
    // components and so disturb a walk over the live list.
    std::vector<Ref<Component>> receivers;
    receivers.reserve(object.components().size());
    for (auto& c : object.components()) receivers.emplace_back(c.get());
    for (Ref<Component>& r : receivers) {
        Component* c = r.get();
        // Checked again before each call, since an earlier receiver may have destroyed this
        // component or one of the two colliders.
        if (!c || !self.IsAlive() || !other.IsAlive()) continue;
        switch (e.kind) {
            case EventKind::Enter:
                c->OnTriggerEnter(other);
                break;
            case EventKind::Stay:
                c->OnTriggerStay(other);
                break;
            case EventKind::Exit:
                c->OnTriggerExit(other);
                break;
            case EventKind::Collision: {
                // Each receiver gets its own copy, so changes made by one handler do not reach the
                // next.
                Collision copy = e.collision;
                c->OnCollisionEnter(copy);
                break;
            }
        }
    }
}

void Deliver(const PendingEvent& e) {
    Collider* self = e.self.get();
    Collider* other = e.other.get();
    if (!self || !other) return;
    GameObject* own = &self->gameObject();
    Rigidbody* rb = self->attachedRigidbody();
    GameObject* bodyObject = rb ? &rb->gameObject() : nullptr;
    // The Ref is taken before the first delivery, because a handler there may destroy the body's
    // object. When collider and body share one object, the second delivery is skipped so its
    // components hear the event once.
    Ref<GameObject> bodyRef = bodyObject;
    DeliverTo(*own, e, *self, *other);
    if (bodyRef && bodyRef.get() != own && e.self && e.other)
        DeliverTo(*bodyRef, e, *e.self, *e.other);
}

Collision MakeCollision(ColliderState& self, ColliderState& other, const Vector3& point,
                        const Vector3& normalToSelf, float separation, int contacts) {
    Collision c;
    c.thisCollider = self.collider;
    c.collider = other.collider;
    c.rigidbody = other.body ? other.body->rb : nullptr;
    c.gameObject = c.rigidbody ? &c.rigidbody->gameObject() : &other.collider->gameObject();
    // Uses the velocities stored before the impact, because the solver has already changed the
    // body's current ones. The cross product adds the speed that spin gives the contact point. A
    // collider without a body counts as still: if this side moves at (10, 0, 0) into a wall,
    // relativeVelocity is (-10, 0, 0).
    auto pointVelocity = [&](ColliderState& cs) {
        if (!cs.body || !cs.body->body) return Vector3(0);
        Vector3 com = FromBt(cs.body->body->getCenterOfMassPosition());
        return cs.body->preVelocity + glm::cross(cs.body->preAngular, point - com);
    };
    c.relativeVelocity = pointVelocity(other) - pointVelocity(self);
    c.contact = {point, normalToSelf, separation};
    c.contactCount = contacts;
    return c;
}
}  // namespace

// Box triggers against boxes (alone or in a body) by the separating-axis test, which costs a
// fraction of Bullet's penetration solver; other shapes through Bullet's contact test.
template <class Callback>
static void FindTriggerOverlaps(PhysicsImpl& im, ColliderState& ts, Callback& cb,
                                std::vector<btCollisionObject*>& candidates) {
    btCollisionObject* self = ts.object.get();
    const btCollisionShape* shape = self->getCollisionShape();
    if (shape->getShapeType() != BOX_SHAPE_PROXYTYPE) {
        im.world->contactTest(self, cb);
        return;
    }
    const btTransform& pose = self->getWorldTransform();
    // The half extents with margin are the box's full outer size; without the margin the box would
    // test too small.
    btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
    btVector3 lo, hi;
    shape->getAabb(pose, lo, hi);
    candidates.clear();
    AabbCandidates walk;
    walk.out = &candidates;
    im.world->getBroadphase()->aabbTest(lo, hi, walk);
    for (btCollisionObject* o : candidates) {
        // The plain bounding-box walk applies none of the trigger's filters, so they are called by
        // hand before any shape test.
        if (!cb.needsCollision(o->getBroadphaseHandle())) continue;
        const btCollisionShape* other = o->getCollisionShape();
        const btTransform& at = o->getWorldTransform();
        if (other->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            auto* box = static_cast<const btBoxShape*>(other);
            if (BoxesOverlap(half, pose, box->getHalfExtentsWithMargin(), at))
                cb.Add(im.ColliderFromHit(o, 0));
            continue;
        }
        if (const btCompoundShape* compound = CompoundOfBoxes(other)) {
            // Children are tested one by one, and the child index tells ColliderFromHit which
            // collider was hit, so one body can contribute several colliders.
            for (int i = 0; i < compound->getNumChildShapes(); ++i) {
                auto* box = static_cast<const btBoxShape*>(compound->getChildShape(i));
                if (BoxesOverlap(half, pose, box->getHalfExtentsWithMargin(),
                                 at * compound->getChildTransform(i)))
                    cb.Add(im.ColliderFromHit(o, i));
            }
            continue;
        }
        im.world->contactPairTest(self, o, cb);
    }
}

// Compares this step's pairs with those kept from the previous call and queues the differences as
// events. Within one call, trigger exits come first, then enters and stays, then collisions.
void PhysicsImpl::DetectAndDeliver() {
    std::vector<PendingEvent> events;
    // [SECTION] Triggers
    std::unordered_map<uint64_t, Pair> nowTriggers;
    for (ColliderState* ts : triggers) {
        // A trigger that has left the world finds nothing, so its old pairs are missing from the
        // new set and end in Exit.
        if (!ts->collider || !ts->inWorld) continue;
        TriggerCallback cb;
        cb.impl = this;
        cb.owner = &owner;
        cb.trigger = ts;
        FindTriggerOverlaps(*this, *ts, cb, candidateScratch);
        for (ColliderState* other : cb.found)
            nowTriggers.emplace(PairKey(ts, other), Pair{ts->collider, other->collider});
    }
    // Needs the previous step's set, so it runs before triggerPairs is replaced. A pair that has
    // lost a collider is dropped without an Exit.
    for (auto& [key, pair] : triggerPairs)
        if (!nowTriggers.count(key) && pair.a && pair.b) {
            events.push_back({EventKind::Exit, pair.a, pair.b, {}});
            events.push_back({EventKind::Exit, pair.b, pair.a, {}});
        }
    for (auto& [key, pair] : nowTriggers) {
        // A pair that overlaps in steps 1 and 2 but not in step 3 gives Enter, Stay, Exit. Each
        // event is queued in both directions, so both sides hear it.
        EventKind kind = triggerPairs.count(key) ? EventKind::Stay : EventKind::Enter;
        events.push_back({kind, pair.a, pair.b, {}});
        events.push_back({kind, pair.b, pair.a, {}});
    }
    triggerPairs = std::move(nowTriggers);

    // [SECTION] Collisions: new touching pairs of colliders
    std::unordered_map<uint64_t, Pair> nowContacts;
    int manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        int n = m->getNumContacts();
        if (n == 0) continue;
        // Finds the deepest point among those at most 0.01 m apart. With distances 0.02, -0.001
        // and -0.004, the first is passed over and the third wins. If no point is that close, the
        // manifold does not count as touching.
        int deepest = -1;
        for (int k = 0; k < n; ++k)
            if (m->getContactPoint(k).getDistance() <= 0.01f &&
                (deepest < 0 ||
                 m->getContactPoint(k).getDistance() < m->getContactPoint(deepest).getDistance()))
                deepest = k;
        if (deepest < 0) continue;
        const btManifoldPoint& cp = m->getContactPoint(deepest);
        ColliderState* a = ColliderFromHit(m->getBody0(), cp.m_index0);
        ColliderState* b = ColliderFromHit(m->getBody1(), cp.m_index1);
        if (!a || !b || !a->collider || !b->collider) continue;
        uint64_t key = PairKey(a, b);
        // Several manifolds can lead to the same two colliders; the first one supplies the event.
        if (nowContacts.count(key)) continue;
        nowContacts.emplace(key, Pair{a->collider, b->collider});
        // The pair is recorded above even when it is old, so a lasting contact stays known and
        // raises no second event. After a step apart, it counts as new again.
        if (contactPairs.count(key)) continue;
        Vector3 point = FromBt(cp.getPositionWorldOnB());
        Vector3 normalOnB = FromBt(cp.m_normalWorldOnB);  // points from B towards A
        events.push_back({EventKind::Collision, a->collider, b->collider,
                          MakeCollision(*a, *b, point, normalOnB, cp.getDistance(), n)});
        // The normal must point towards the receiving side, so it is negated for b.
        events.push_back({EventKind::Collision, b->collider, a->collider,
                          MakeCollision(*b, *a, point, -normalOnB, cp.getDistance(), n)});
    }
    contactPairs = std::move(nowContacts);

    // Handlers run once both pair maps are stored and the manifold loop is over, so objects they
    // destroy or create cannot upset the loops above.
    for (const PendingEvent& e : events) Deliver(e);
}

}  // namespace boleia::detail

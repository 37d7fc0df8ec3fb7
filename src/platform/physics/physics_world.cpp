// PhysicsWorld: the Bullet world behind a game World, its fixed step and render poses.
#include "platform/physics/physics_world.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/log.h"
#include "platform/physics/physics_internal.h"

namespace boleia {
namespace detail {

namespace {
// Pairs Bullet should consider: never triggers (they are tested by contactTest), never two
// static or kinematic objects, never colliders of one body, and only layers that collide.
struct LayerFilter : btOverlapFilterCallback {
    // Borrowed pointer: PhysicsWorld owns the PhysicsImpl that holds this filter, so the owner
    // outlives it.
    PhysicsWorld* owner;
    explicit LayerFilter(PhysicsWorld* o) : owner(o) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
        auto* a = static_cast<ObjInfo*>(o0->getUserPointer());
        auto* b = static_cast<ObjInfo*>(o1->getUserPointer());
        // An object without an ObjInfo has no known kind or layer, so it pairs with nothing.
        if (!a || !b) return false;
        if (a->kind == ObjKind::Trigger || b->kind == ObjKind::Trigger) return false;
        if (o0->isStaticOrKinematicObject() && o1->isStaticOrKinematicObject()) return false;
        // A null body means the object belongs to none, so two nulls must not count as one shared
        // body.
        if (a->body && a->body == b->body) return false;
        return owner->LayersCollide(a->layer, b->layer);
    }
};
}  // namespace

// Bullet keeps raw pointers to the parts passed in, so each part is built before the one that uses
// it. The owner's gravity is already set here, because PhysicsWorld creates its Impl in the
// constructor body.
PhysicsImpl::PhysicsImpl(PhysicsWorld& o) : owner(o) {
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(),
                                                      solver.get(), config.get());
    filter = std::make_unique<LayerFilter>(&o);
    world->getPairCache()->setOverlapFilterCallback(filter.get());
    world->setGravity(ToBt(o.gravity));
    world->getSolverInfo().m_numIterations = 10;
}

// Joints are released first because their constraints refer to the bodies. Clearing state_ keeps
// components that outlive this world from pointing at freed records.
PhysicsImpl::~PhysicsImpl() {
    for (auto& js : joints) ReleaseJoint(*js);
    for (auto& cs : colliders) {
        RemoveCollider(*cs);
        if (cs->collider) cs->collider->state_ = nullptr;
    }
    for (auto& bs : bodies) {
        DestroyBodyObject(*bs);
        if (bs->rb) bs->rb->state_ = nullptr;
    }
    for (auto& js : joints)
        if (js->joint) js->joint->state_ = nullptr;
    // filter is declared after world and would be destroyed before it, so the world is released
    // here while its pair cache still points at a live callback.
    world.reset();
}

// Lets a query see components added since the last step. The dt of 0 says that no time has passed.
void PhysicsImpl::EnsureSynced() {
    if (structureDirty) Sync(0);
}

}  // namespace detail

// [SECTION] Creation and registration
PhysicsWorld& PhysicsWorld::Of(World& world) {
    if (PhysicsWorld* pw = world.GetSystem<PhysicsWorld>()) return *pw;
    return *world.AddSystem(std::make_unique<PhysicsWorld>(world));
}

PhysicsWorld* PhysicsWorld::Find(World& world) {
    return world.GetSystem<PhysicsWorld>();
}

PhysicsWorld::PhysicsWorld(World& world) : world_(world) {
    // With all bits set, every layer starts out colliding with every layer, itself included.
    for (uint32_t& row : matrix_) row = 0xffffffffu;
    impl_ = std::make_unique<Impl>(*this);
}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::Add(Collider& c) {
    if (c.state_) return;
    auto cs = std::make_unique<detail::ColliderState>();
    cs->collider = &c;
    // The component keeps a raw pointer to its record. Records are heap-allocated, so the pointer
    // stays valid when the vector grows.
    c.state_ = cs.get();
    impl_->colliders.push_back(std::move(cs));
    impl_->structureDirty = true;
}

void PhysicsWorld::Add(Rigidbody& b) {
    if (b.state_) return;
    auto bs = std::make_unique<detail::BodyState>();
    bs->rb = &b;
    bs->info.kind = detail::ObjKind::Body;
    bs->info.body = bs.get();
    b.state_ = bs.get();
    // Both step poses start at the current pose, so blending between them does not begin at the
    // origin.
    bs->curPos = bs->prevPos = b.transform().position();
    bs->curRot = bs->prevRot = b.transform().rotation();
    impl_->bodies.push_back(std::move(bs));
    impl_->structureDirty = true;
}

// Leaves structureDirty alone: FixedStep runs SyncJoints at each step anyway.
void PhysicsWorld::Add(ConfigurableJoint& j) {
    if (j.state_) return;
    auto js = std::make_unique<detail::JointState>();
    js->joint = &j;
    j.state_ = js.get();
    impl_->joints.push_back(std::move(js));
}

void PhysicsWorld::OnComponentDestroyed(Component& c) {
    // Pairs of a destroyed collider end without callbacks: its object is going away.
    if (auto* col = dynamic_cast<Collider*>(&c)) {
        if (auto* cs = col->state_) {
            impl_->RemoveCollider(*cs);
            cs->collider = nullptr;
            col->state_ = nullptr;
            std::erase_if(impl_->colliders, [&](auto& p) { return p.get() == cs; });
            std::erase(impl_->triggers, cs);
        }
        // Also drops pairs in which either Ref has expired, so a later pass does not meet a dead
        // collider.
        auto dropPairs = [&](auto& pairs) {
            std::erase_if(pairs, [&](auto& kv) {
                return kv.second.a.get() == col || kv.second.b.get() == col || !kv.second.a ||
                       !kv.second.b;
            });
        };
        dropPairs(impl_->triggerPairs);
        dropPairs(impl_->contactPairs);
        impl_->structureDirty = true;
    } else if (auto* rb = dynamic_cast<Rigidbody*>(&c)) {
        if (auto* bs = rb->state_) {
            // A constraint holds references to its bodies, so it must be gone before the body is
            // destroyed below.
            for (auto& js : impl_->joints)
                if (js->a == bs || js->b == bs) impl_->ReleaseJoint(*js);
            for (detail::ColliderState* cs : bs->children) {
                cs->placement = detail::Placement::None;
                cs->body = nullptr;
            }
            for (detail::ColliderState* cs : bs->wheels) {
                cs->placement = detail::Placement::None;
                cs->body = nullptr;
            }
            // Children and wheels have just had their body cleared, so this finds the remaining
            // colliders tied to it, such as triggers that ride on the body.
            for (auto& cs : impl_->colliders)
                if (cs->body == bs) {
                    impl_->RemoveCollider(*cs);
                    cs->body = nullptr;
                }
            impl_->DestroyBodyObject(*bs);
            rb->state_ = nullptr;
            std::erase_if(impl_->bodies, [&](auto& p) { return p.get() == bs; });
        }
        impl_->structureDirty = true;
    } else if (auto* j = dynamic_cast<ConfigurableJoint*>(&c)) {
        if (auto* js = j->state_) {
            impl_->ReleaseJoint(*js);
            j->state_ = nullptr;
            std::erase_if(impl_->joints, [&](auto& p) { return p.get() == js; });
        }
    }
}

// [SECTION] Layers
void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        Log::Error("Physics.IgnoreLayerCollision: layers must be 0..31");
        return;
    }
    if (ignore) {
        // Both halves of the matrix change together, because LayersCollide reads one row only. For
        // layers 3 and 5 this clears bit 5 of row 3 and bit 3 of row 5.
        matrix_[a] &= ~(1u << b);
        matrix_[b] &= ~(1u << a);
    } else {
        matrix_[a] |= 1u << b;
        matrix_[b] |= 1u << a;
    }
    // Existing pairs must be filtered again: re-insert every object into the broadphase.
    btDiscreteDynamicsWorld& w = *impl_->world;
    // A copy, because removing and adding objects reorders the world's own array during the loop.
    btAlignedObjectArray<btCollisionObject*> objects = w.getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        btCollisionObject* o = objects[i];
        // Removal destroys the broadphase handle, so group and mask are read first.
        int group = o->getBroadphaseHandle()->m_collisionFilterGroup;
        int mask = o->getBroadphaseHandle()->m_collisionFilterMask;
        // Rigid bodies need their own calls, which also maintain the world's list of non-static
        // bodies.
        if (btRigidBody* rb = btRigidBody::upcast(o)) {
            w.removeRigidBody(rb);
            w.addRigidBody(rb, group, mask);
        } else {
            w.removeCollisionObject(o);
            w.addCollisionObject(o, group, mask);
        }
    }
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
    return !LayersCollide(a, b);
}

int PhysicsWorld::bodyCount() const {
    return int(impl_->bodies.size());
}

// [SECTION] Frame hooks
void PhysicsWorld::BeginFrame(World& w) {
    accumulator_ += w.time().deltaTime;
}

void PhysicsWorld::FixedStep(World& w, float dt) {
    // BeginFrame adds frame time and each step takes dt away; the rest drives interpolationAlpha.
    // A 0.05 s frame with two 0.02 s steps leaves 0.01, an alpha of 0.5. The clamp covers steps
    // run without enough frame time.
    accumulator_ = std::max(0.0, accumulator_ - dt);
    Impl& im = *impl_;
    btVector3 g = detail::ToBt(gravity);
    if (im.world->getGravity() != g) {
        // Bullet's world setter skips sleeping bodies, so the loop below gives the new value to
        // each built, non-kinematic body that uses gravity.
        im.world->setGravity(g);
        for (auto& bs : im.bodies)
            if (bs->body && bs->gravity && !bs->kinematic) bs->body->setGravity(g);
    }
    // The order matters: joints need synced bodies, wheel forces must be in place before the step,
    // and callbacks should see the poses that WriteBack has stored.
    im.Sync(dt);
    im.SyncJoints();
    im.StepWheels(dt);
    // With zero substeps Bullet advances once by exactly dt and keeps no time accumulator of its
    // own.
    im.world->stepSimulation(dt, 0, dt);
    im.WriteBack();
    ++stepCount_;
    (void)w;
    im.DetectAndDeliver();
}

float PhysicsWorld::interpolationAlpha() const {
    float dt = world_.time().fixedDeltaTime;
    if (dt <= 0) return 1;
    return std::clamp(float(accumulator_ / dt), 0.f, 1.f);
}

// Finds the nearest Rigidbody on t or its ancestors and carries t along with that body's drawn
// pose. If this body is not interpolated, t is drawn where it was simulated; bodies further up are
// not consulted.
Matrix4 PhysicsWorld::RenderLocalToWorld(const Transform& t) const {
    for (const Transform* p = &t; p; p = p->parent()) {
        Rigidbody* rb = p->gameObject().GetComponent<Rigidbody>();
        if (!rb) continue;
        if (rb->interpolation == RigidbodyInterpolation::None || rb->isKinematic || !rb->state_)
            break;
        Matrix4 actual = glm::translate(Matrix4(1), p->position()) * glm::mat4_cast(p->rotation());
        Matrix4 drawn =
            glm::translate(Matrix4(1), rb->renderPosition()) * glm::mat4_cast(rb->renderRotation());
        // The inverse expresses t relative to the body, and drawn places it again. With the body
        // at x = 10 but drawn at 9.5, a part at 11 appears at 10.5. Neither pose includes scale,
        // so t keeps its own.
        return drawn * glm::inverse(actual) * t.localToWorldMatrix();
    }
    return t.localToWorldMatrix();
}

}  // namespace boleia

// Physics sync: components and moved Transforms into Bullet before a step, poses back after.
#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>

#include "platform/core/log.h"
#include "platform/physics/physics_internal.h"

namespace boleia::detail {

namespace {
// Tolerance per axis, in position units. It is large enough to absorb float rounding, so a pose
// that was merely recomputed does not count as a move.
constexpr float kPoseEpsilon = 1e-5f;

// Compares position axis by axis, then rotation through the quaternion dot product. The absolute
// value matters because q and -q are the same rotation. The dot is the cosine of half the angle
// between the two, so the limit corresponds to a turn of roughly 0.05 degrees. Callers store the
// new pose only when this returns true, so slow drift adds up against the old pose until it is
// noticed.
bool PoseMoved(const Vector3& p, const Quaternion& r, const Vector3& lp, const Quaternion& lr) {
    Vector3 d = p - lp;
    if (std::abs(d.x) > kPoseEpsilon || std::abs(d.y) > kPoseEpsilon ||
        std::abs(d.z) > kPoseEpsilon)
        return true;
    return std::abs(glm::dot(r, lr)) < 1 - 1e-7f;
}

// Mirrored objects have negative scale, which would give negative extents and radii. Shape sizes
// and centres therefore both use the magnitude.
Vector3 AbsScale(const Transform& t) {
    return glm::abs(t.lossyScale());
}

// The result is in the collider's own unscaled space, so callers multiply it by AbsScale before
// rotating it. Mesh colliders fall to the default and get zero, since their offset is already in
// the vertices.
Vector3 ColliderCenter(const Collider& c) {
    switch (c.shape()) {
        case Collider::Shape::Box:
            return static_cast<const BoxCollider&>(c).center;
        case Collider::Shape::Sphere:
            return static_cast<const SphereCollider&>(c).center;
        case Collider::Shape::Capsule:
            return static_cast<const CapsuleCollider&>(c).center;
        case Collider::Shape::Character:
            return static_cast<const CharacterController&>(c).center;
        case Collider::Shape::Wheel:
            return static_cast<const WheelCollider&>(c).center;
        default:
            return Vector3(0);
    }
}

float MaxOf(const Vector3& v) {
    return std::max(v.x, std::max(v.y, v.z));
}
}  // namespace

// [SECTION] Shapes
ShapeKeyData ShapeKey(const Collider& c, const Vector3& s) {
    ShapeKeyData k{float(int(c.shape())), s.x, s.y, s.z, 0, 0, 0, 0};
    switch (c.shape()) {
        case Collider::Shape::Box: {
            auto& b = static_cast<const BoxCollider&>(c);
            k[4] = b.size.x, k[5] = b.size.y, k[6] = b.size.z;
            break;
        }
        case Collider::Shape::Sphere:
            k[4] = static_cast<const SphereCollider&>(c).radius;
            break;
        case Collider::Shape::Capsule: {
            auto& cc = static_cast<const CapsuleCollider&>(c);
            k[4] = cc.radius, k[5] = cc.height, k[6] = float(cc.direction);
            break;
        }
        case Collider::Shape::Mesh: {
            auto& m = static_cast<const MeshCollider&>(c);
            // Vertices are not compared one by one. An edit that keeps both counts is noticed only
            // through meshVersion.
            k[4] = float(m.meshVersion()), k[5] = float(m.vertices.size());
            k[6] = float(m.indices.size());
            break;
        }
        case Collider::Shape::Character: {
            auto& cc = static_cast<const CharacterController&>(c);
            k[4] = cc.radius, k[5] = cc.height;
            break;
        }
        case Collider::Shape::Wheel:
            break;
    }
    return k;
}

// Creates the Bullet shape with scale baked in and reports its volume, which RebuildBody uses as
// the weight for the centre of mass. Returns null for wheels and for unusable meshes, and
// SyncCollider then leaves the collider unplaced.
std::unique_ptr<btCollisionShape> BuildShape(ColliderState& cs, const Vector3& s, float& volume) {
    const Collider& c = *cs.collider;
    volume = 0;
    std::unique_ptr<btCollisionShape> shape;
    switch (c.shape()) {
        case Collider::Shape::Box: {
            // Bullet takes half extents. The floor of 0.001 keeps a flat or zero-sized box from
            // degenerating: size 2 at scale 3 gives 3, size 0 gives 0.001.
            Vector3 half =
                glm::max(static_cast<const BoxCollider&>(c).size * s * 0.5f, Vector3(0.001f));
            shape = std::make_unique<btBoxShape>(ToBt(half));
            volume = 8 * half.x * half.y * half.z;
            break;
        }
        case Collider::Shape::Sphere: {
            // A sphere cannot be stretched, so the largest scale axis decides: radius 0.5 at scale
            // (1, 2, 1) becomes 1.
            float r = std::max(static_cast<const SphereCollider&>(c).radius * MaxOf(s), 0.001f);
            shape = std::make_unique<btSphereShape>(r);
            volume = 4.18879f * r * r * r;
            break;
        }
        case Collider::Shape::Capsule:
        case Collider::Shape::Character: {
            float radius, height;
            int dir = 1;
            if (c.shape() == Collider::Shape::Capsule) {
                auto& cc = static_cast<const CapsuleCollider&>(c);
                radius = cc.radius;
                height = cc.height;
                dir = std::clamp(cc.direction, 0, 2);
            } else {
                auto& cc = static_cast<const CharacterController&>(c);
                radius = cc.radius;
                height = cc.height;
            }
            float along = dir == 0 ? s.x : dir == 1 ? s.y : s.z;
            float across = dir == 0   ? std::max(s.y, s.z)
                           : dir == 1 ? std::max(s.x, s.z)
                                      : std::max(s.x, s.y);
            float r = std::max(radius * across, 0.001f);
            // The collider's height includes both caps, while Bullet wants only the cylinder
            // between them. Radius 0.5 and height 2 at unit scale give r = 0.5 and h = 1. A height
            // below the diameter clamps to 0 and leaves a sphere.
            float h = std::max(height * along - 2 * r, 0.f);
            if (dir == 0)
                shape = std::make_unique<btCapsuleShapeX>(r, h);
            else if (dir == 2)
                shape = std::make_unique<btCapsuleShapeZ>(r, h);
            else
                shape = std::make_unique<btCapsuleShape>(r, h);
            // Cylinder plus the two half spheres. With r = 0.5 and h = 1 that is about 0.785 +
            // 0.524 = 1.309.
            volume = 3.14159f * r * r * h + 4.18879f * r * r * r;
            break;
        }
        // Volume stays 0 for a mesh, so it adds nothing to a body's centre of mass.
        case Collider::Shape::Mesh: {
            auto& m = static_cast<const MeshCollider&>(c);
            int triangles = int(m.indices.size() / 3);
            bool valid = triangles > 0;
            // Bullet reads vertices through these indices without checking them, so one index out
            // of range rejects the whole mesh.
            for (int i : m.indices)
                if (i < 0 || i >= int(m.vertices.size())) valid = false;
            if (!valid) {
                Log::Error("MeshCollider '" + c.gameObject().name +
                           "': needs whole triangles with indices inside its vertices; ignored");
                return nullptr;
            }
            // Bullet's index-vertex array keeps pointers to this memory and does not copy it. The
            // buffers therefore live in the ColliderState and must stay unchanged for as long as
            // the shape is in use.
            cs.meshVertices.clear();
            for (const Vector3& v : m.vertices) cs.meshVertices.push_back(ToBt(v * s));
            // Leftover indices that do not form a triangle are dropped: 7 indices give 2 triangles
            // and 6 copied indices.
            cs.meshIndices.assign(m.indices.begin(), m.indices.begin() + triangles * 3);
            btIndexedMesh mesh;
            mesh.m_numTriangles = triangles;
            mesh.m_triangleIndexBase =
                reinterpret_cast<const unsigned char*>(cs.meshIndices.data());
            mesh.m_triangleIndexStride = 3 * sizeof(int);
            mesh.m_numVertices = int(cs.meshVertices.size());
            mesh.m_vertexBase = reinterpret_cast<const unsigned char*>(cs.meshVertices.data());
            // btVector3 carries a fourth padding component, so the stride must be its full size
            // and not three floats.
            mesh.m_vertexStride = sizeof(btVector3);
            mesh.m_indexType = PHY_INTEGER;
            mesh.m_vertexType = PHY_FLOAT;
            cs.meshArrays = std::make_unique<btTriangleIndexVertexArray>();
            cs.meshArrays->addIndexedMesh(mesh, PHY_INTEGER);
            shape = std::make_unique<btBvhTriangleMeshShape>(cs.meshArrays.get(), true);
            break;
        }
        case Collider::Shape::Wheel:
            return nullptr;
    }
    // Leads from a shape inside a compound back to its collider, which the compound's own body
    // pointer could not tell. The ColliderState must keep its address while the shape exists.
    if (shape) shape->setUserPointer(&cs);
    return shape;
}

// [SECTION] Colliders
BodyState* PhysicsImpl::ResolveBody(ColliderState& cs) {
    const Transform* t = &cs.collider->transform();
    bool same = !structureDirty && !cs.chain.empty() && cs.chain.front() == t;
    if (same) {
        size_t i = 1;
        for (const Transform* p = t->parent(); p; p = p->parent(), ++i)
            if (i >= cs.chain.size() || cs.chain[i] != p) {
                same = false;
                break;
            }
        // Catches a chain that got shorter. With a cached collider, axle, truck, detaching the
        // axle from the truck ends the walk at i = 2 while the cache holds 3, so the chain is
        // collected again.
        if (same && cs.chain.size() != i) same = false;
    }
    if (!same) {
        cs.chain.clear();
        for (const Transform* p = t; p; p = p->parent()) cs.chain.push_back(p);
        cs.info.body = nullptr;
        for (const Transform* p : cs.chain)
            if (Rigidbody* rb = p->gameObject().GetComponent<Rigidbody>()) {
                cs.info.body = rb->state_;
                break;
            }
    }
    BodyState* b = cs.info.body;
    return b && b->rb && b->live ? b : nullptr;
}

// Undoes whatever the current placement set up, after which the collider belongs nowhere. It
// relies on the old values of cs.body and cs.placement, so it must run before either is
// overwritten.
void PhysicsImpl::RemoveCollider(ColliderState& cs) {
    switch (cs.placement) {
        case Placement::Child:
            if (cs.body) {
                std::erase(cs.body->children, &cs);
                // The compound still holds this shape, so the body has to be rebuilt before the
                // next step.
                cs.body->rebuild = true;
            }
            break;
        case Placement::Wheel:
            if (cs.body) std::erase(cs.body->wheels, &cs);
            break;
        case Placement::Static:
        case Placement::Trigger:
        case Placement::Character:
            if (cs.object && cs.inWorld) world->removeCollisionObject(cs.object.get());
            break;
        case Placement::None:
            break;
    }
    cs.inWorld = false;
    cs.placement = Placement::None;
    std::erase(triggers, &cs);
}

// Creates the separate collision object for static, trigger and character colliders. The caller
// sets placement, body and layer first, because the flags and the kind derive from them.
void PhysicsImpl::PlaceStandalone(ColliderState& cs) {
    if (!cs.shape) return;
    cs.object = std::make_unique<btCollisionObject>();
    cs.object->setCollisionShape(cs.shape.get());
    cs.info.collider = &cs;
    cs.info.layer = cs.layer;
    int flags = 0;
    if (cs.placement == Placement::Trigger) {
        cs.info.kind = ObjKind::Trigger;
        // Triggers report overlaps but push nothing. One that belongs to a body is kinematic
        // because it moves along with it.
        flags = btCollisionObject::CF_NO_CONTACT_RESPONSE |
                (cs.body ? btCollisionObject::CF_KINEMATIC_OBJECT
                         : btCollisionObject::CF_STATIC_OBJECT);
    } else if (cs.placement == Placement::Character) {
        cs.info.kind = ObjKind::Character;
        flags = btCollisionObject::CF_KINEMATIC_OBJECT;
        // Kinematic objects are moved from outside the simulation, so Bullet must not put this one
        // to sleep.
        cs.object->setActivationState(DISABLE_DEACTIVATION);
    } else {
        cs.info.kind = ObjKind::Static;
        flags = btCollisionObject::CF_STATIC_OBJECT;
    }
    cs.object->setCollisionFlags(flags);
    cs.object->setUserPointer(&cs.info);
    cs.object->setFriction(cs.collider->friction);
    cs.object->setRestitution(cs.collider->bounciness);
    // The pose is forced before the object enters the world so that its first broadphase box is
    // already in the right place. As inWorld is still false, no box update is attempted on an
    // object the world does not know.
    UpdateStandalonePose(cs, true);
    world->addCollisionObject(cs.object.get(), btBroadphaseProxy::DefaultFilter,
                              btBroadphaseProxy::AllFilter);
    cs.inWorld = true;
    if (cs.placement == Placement::Trigger) triggers.push_back(&cs);
}

// Moves a standalone object to its Transform, and does nothing if the pose is unchanged, unless
// forced. PlaceStandalone forces it because lastPos and lastRot may be left over from an earlier
// placement.
void PhysicsImpl::UpdateStandalonePose(ColliderState& cs, bool force) {
    if (!cs.object) return;
    const Transform& t = cs.collider->transform();
    Vector3 p;
    Quaternion r;
    WorldPose(t, p, r);
    if (!force && !PoseMoved(p, r, cs.lastPos, cs.lastRot)) return;
    cs.lastPos = p;
    cs.lastRot = r;
    Vector3 c = ColliderCenter(*cs.collider) * AbsScale(t);
    // A character's capsule stays upright whatever the object's rotation, though its centre offset
    // still turns with the object.
    Quaternion shapeRot = cs.placement == Placement::Character ? QuaternionIdentity() : r;
    cs.object->setWorldTransform(ToBt(p + r * c, shapeRot));
    cs.object->setInterpolationWorldTransform(cs.object->getWorldTransform());
    if (cs.inWorld) world->updateSingleAabb(cs.object.get());
}

// Works out where the collider belongs now and compares that with where it is. Any difference in
// placement, body, shape or layer takes it out and places it afresh; otherwise only pose and
// friction are refreshed. Changes to a body's children only mark it for rebuild, so several
// changed colliders cost a single RebuildBody.
void PhysicsImpl::SyncCollider(ColliderState& cs) {
    Collider& c = *cs.collider;
    bool live = c.isActiveAndEnabled();
    BodyState* body = live ? ResolveBody(cs) : nullptr;
    Collider::Shape sh = c.shape();
    Placement want = Placement::None;
    if (live) {
        // The order of these tests is a priority. A wheel needs a body, a character stands alone
        // even under one, and a trigger stays out of the compound so that it adds neither contacts
        // nor mass.
        if (sh == Collider::Shape::Wheel)
            want = body ? Placement::Wheel : Placement::None;
        else if (sh == Collider::Shape::Character)
            want = Placement::Character;
        else if (c.isTrigger)
            want = Placement::Trigger;
        else
            want = body ? Placement::Child : Placement::Static;
    }
    int layer = c.gameObject().layer;
    bool needsShape = want != Placement::None && want != Placement::Wheel;
    ShapeKeyData key{};
    if (needsShape) key = ShapeKey(c, AbsScale(c.transform()));
    // The missing-shape test covers a first sync, where there is nothing to compare yet.
    bool shapeChanged = needsShape && (key != cs.key || !cs.shape);
    if (want != cs.placement || body != cs.body || shapeChanged || layer != cs.layer) {
        RemoveCollider(cs);
        if (shapeChanged) {
            // The object points at the old shape, so it has to go before the shape is replaced.
            cs.object.reset();
            cs.shape = BuildShape(cs, AbsScale(c.transform()), cs.volume);
            cs.key = key;
        }
        cs.layer = layer;
        cs.body = body;
        cs.info.layer = layer;
        // BuildShape can fail, and nothing may be placed without a shape.
        if (needsShape && !cs.shape) want = Placement::None;
        cs.placement = want;
        switch (want) {
            case Placement::Child:
                body->children.push_back(&cs);
                body->rebuild = true;
                break;
            case Placement::Wheel:
                body->wheels.push_back(&cs);
                break;
            case Placement::Static:
            case Placement::Trigger:
            case Placement::Character:
                cs.object.reset();
                PlaceStandalone(cs);
                break;
            case Placement::None:
                break;
        }
        return;
    }
    switch (cs.placement) {
        case Placement::Static:
        case Placement::Character:
            UpdateStandalonePose(cs, false);
            cs.object->setFriction(c.friction);
            break;
        case Placement::Child: {
            // A child collider that moved on its body (a door, a lifted axle) moves in the shape.
            if (body->rebuild) break;
            const Transform& bt = body->rb->transform();
            const Transform& ct = c.transform();
            Vector3 relPos;
            Quaternion relRot;
            if (&ct == &bt) {
                relPos = ColliderCenter(c) * AbsScale(ct);
                relRot = QuaternionIdentity();
            } else {
                Vector3 bp, cp;
                Quaternion br, cr;
                WorldPose(bt, bp, br);
                WorldPose(ct, cp, cr);
                Quaternion inv = glm::inverse(br);
                relRot = inv * cr;
                // Takes the scaled centre to world space, then into the body's frame. With an
                // unrotated body at (10, 0, 0), an unrotated door at (11, 0, 0) and a centre of
                // (0, 0.5, 0), relPos is (1, 0.5, 0).
                relPos = inv * (cp + cr * (ColliderCenter(c) * AbsScale(ct)) - bp);
            }
            if (PoseMoved(relPos, relRot, cs.relPos, cs.relRot)) {
                cs.relPos = relPos;
                cs.relRot = relRot;
                auto it = std::find(body->children.begin(), body->children.end(), &cs);
                if (it != body->children.end() && body->compound) {
                    // The position in children equals the compound's child index because
                    // RebuildBody adds them in that order, and each addition or removal requests a
                    // rebuild.
                    int index = int(it - body->children.begin());
                    // Compound children are stored relative to the centre of mass. Mass centre and
                    // inertia keep their values from the last RebuildBody, so a moving part shifts
                    // the shape but not the balance.
                    body->compound->updateChildTransform(index, ToBt(relPos - body->com, relRot),
                                                         true);
                }
            }
            break;
        }
        default:
            break;
    }
}

// [SECTION] Bodies
void PhysicsImpl::DestroyBodyObject(BodyState& bs) {
    for (auto& js : joints)
        if (js->a == &bs || js->b == &bs) ReleaseJoint(*js);
    if (bs.body && bs.inWorld) world->removeRigidBody(bs.body.get());
    bs.inWorld = false;
    bs.body.reset();
    bs.compound.reset();
}

// Recreates the Bullet body from the Rigidbody and its current children. Bullet puts a body's
// origin at its centre of mass, so everything is shifted by com: the children by -com here, the
// world pose by +com on the way in, and back again in WriteBack.
void PhysicsImpl::RebuildBody(BodyState& bs) {
    Rigidbody& rb = *bs.rb;
    DestroyBodyObject(bs);
    const Transform& bt = rb.transform();
    Vector3 bp = bt.position();
    Quaternion br = bt.rotation();
    Quaternion inv = glm::inverse(br);
    // Child poses relative to the body object, then the centre of mass.
    Vector3 weighted(0);
    float totalVolume = 0;
    for (ColliderState* cs : bs.children) {
        const Transform& ct = cs->collider->transform();
        Vector3 c = ColliderCenter(*cs->collider) * AbsScale(ct);
        if (&ct == &bt) {
            cs->relPos = c;
            cs->relRot = QuaternionIdentity();
        } else {
            cs->relRot = inv * ct.rotation();
            cs->relPos = inv * (ct.position() + ct.rotation() * c - bp);
        }
        // Volume stands in for mass, as if all children had equal density. Volumes 1 and 3 at x =
        // 0 and x = 4 give a centre at 12 / 4 = 3. When the total is 0, as with only mesh
        // children, the centre falls back to the object's origin.
        weighted += cs->relPos * cs->volume;
        totalVolume += cs->volume;
    }
    if (rb.customCenterOfMass_)
        bs.com = rb.centerOfMass_;
    else
        bs.com = totalVolume > 0 ? weighted / totalVolume : Vector3(0);
    // The flag turns on Bullet's bounding-volume tree over the children, used here only above 8 of
    // them.
    bs.compound = std::make_unique<btCompoundShape>(bs.children.size() > 8);
    for (ColliderState* cs : bs.children)
        bs.compound->addChildShape(ToBt(cs->relPos - bs.com, cs->relRot), cs->shape.get());
    btCollisionShape* shape = bs.compound.get();
    if (bs.children.empty()) {
        // A Bullet body needs a shape, so one without colliders gets a tiny sphere, and its
        // contact response is switched off further down.
        if (!bs.placeholder) bs.placeholder = std::make_unique<btSphereShape>(0.05f);
        shape = bs.placeholder.get();
    }
    bs.kinematic = rb.isKinematic;
    bs.mass = std::max(rb.mass, 1e-4f);
    // Bullet expects zero mass for a body that forces must not move.
    btScalar mass = bs.kinematic ? 0 : bs.mass;
    btVector3 inertia(0, 0, 0);
    if (!bs.kinematic) {
        // Inertia comes from a larger sphere than the placeholder, since it grows with the radius
        // squared. For 10 kg, 0.4 * 10 * 0.25 gives 1, while a radius of 0.05 would give 0.01 and
        // let small torques spin the body wildly.
        if (bs.children.empty())
            btSphereShape(0.5f).calculateLocalInertia(mass, inertia);
        else
            bs.compound->calculateLocalInertia(mass, inertia);
    }
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    info.m_startWorldTransform = ToBt(bp + br * bs.com, br);
    info.m_friction = bs.children.empty() ? 0.6f : bs.children.front()->collider->friction;
    info.m_restitution = bs.children.empty() ? 0.f : bs.children.front()->collider->bounciness;
    bs.body = std::make_unique<btRigidBody>(info);
    btRigidBody& b = *bs.body;
    b.setUserPointer(&bs.info);
    int flags = b.getCollisionFlags();
    if (bs.kinematic) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        b.setActivationState(DISABLE_DEACTIVATION);
    }
    if (bs.children.empty()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    bs.gravity = rb.useGravity;
    // This has to be set before addRigidBody, which otherwise gives the body the world's gravity.
    if (!bs.gravity) b.setFlags(b.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b.setCollisionFlags(flags);
    bs.layer = rb.gameObject().layer;
    bs.info.layer = bs.layer;
    world->addRigidBody(&b, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    if (!bs.gravity) b.setGravity(btVector3(0, 0, 0));
    bs.inWorld = true;
    // A new Bullet body has default damping and factors. These impossible values make SyncBody see
    // a difference and apply the real settings.
    bs.drag = bs.angularDrag = -1;
    bs.constraints = -1;
    if (!bs.kinematic) {
        // Velocity lives on in the Rigidbody, so a rebuild in mid-flight does not stop the body.
        b.setLinearVelocity(ToBt(rb.velocity_));
        b.setAngularVelocity(ToBt(rb.angularVelocity_));
        // Fast bodies sweep a sphere between steps so they do not pass through thin walls.
        btVector3 mn, mx;
        shape->getAabb(btTransform::getIdentity(), mn, mx);
        btVector3 ext = mx - mn;
        // The thinnest side sets the limits. Extents of 2, 1 and 0.4 give a threshold of 0.2 m of
        // motion per step and a swept sphere of radius 0.08.
        float smallest = std::max(0.05f, float(std::min(ext.x(), std::min(ext.y(), ext.z()))));
        b.setCcdMotionThreshold(smallest * 0.5f);
        b.setCcdSweptSphereRadius(smallest * 0.2f);
    }
    // Recording the pose used here keeps SyncBody from taking it for a teleport.
    bs.lastPos = bp;
    bs.lastRot = br;
    bs.rebuild = false;
}

// Brings one Bullet body in line with its Rigidbody: presence in the world first, then settings,
// then pose, velocity and forces. Differences in mass, layer or kinematic state go through a full
// rebuild, the rest is changed in place.
void PhysicsImpl::SyncBody(BodyState& bs, float dt) {
    Rigidbody& rb = *bs.rb;
    if (!bs.live) {
        // A disabled body leaves the world but keeps its Bullet object, so enabling it again needs
        // no rebuild unless something else changed.
        if (bs.body && bs.inWorld) {
            for (auto& js : joints)
                if (js->a == &bs || js->b == &bs) ReleaseJoint(*js);
            world->removeRigidBody(bs.body.get());
            bs.inWorld = false;
        }
        return;
    }
    if (bs.rebuild || !bs.body || rb.isKinematic != bs.kinematic ||
        std::max(rb.mass, 1e-4f) != bs.mass || rb.gameObject().layer != bs.layer) {
        RebuildBody(bs);
    } else if (!bs.inWorld) {
        const Transform& t = rb.transform();
        bs.body->setWorldTransform(ToBt(t.position() + t.rotation() * bs.com, t.rotation()));
        world->addRigidBody(bs.body.get(), btBroadphaseProxy::DefaultFilter,
                            btBroadphaseProxy::AllFilter);
        if (!bs.gravity) bs.body->setGravity(btVector3(0, 0, 0));
        bs.inWorld = true;
        bs.lastPos = t.position();
        bs.lastRot = t.rotation();
    }
    btRigidBody& b = *bs.body;
    if (rb.drag != bs.drag || rb.angularDrag != bs.angularDrag) {
        // Drag scales velocity by 1 / (1 + drag·dt) per step; Bullet damps by
        // (1 - d)^dt, so convert for the fixed step.
        float step = dt > 0 ? dt : 0.02f;
        auto convert = [&](float d) {
            if (d <= 0) return 0.f;
            // Solves (1 - d)^step = 1 / (1 + drag * step) for d. Drag 1 at a step of 0.02 gives 1
            // - (1 / 1.02)^50, about 0.63.
            return std::clamp(1 - std::pow(1 / (1 + d * step), 1 / step), 0.f, 1.f);
        };
        b.setDamping(convert(rb.drag), convert(rb.angularDrag));
        bs.drag = rb.drag;
        bs.angularDrag = rb.angularDrag;
    }
    if (rb.useGravity != bs.gravity) {
        bs.gravity = rb.useGravity;
        if (bs.gravity) {
            b.setFlags(b.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            b.setGravity(world->getGravity());
        } else {
            b.setFlags(b.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            b.setGravity(btVector3(0, 0, 0));
        }
        // A sleeping body would ignore the new gravity and hang in the air.
        b.activate(true);
    }
    if (rb.constraints != bs.constraints) {
        int c = rb.constraints;
        using namespace RigidbodyConstraints;
        b.setLinearFactor(btVector3(c & FreezePositionX ? 0 : 1, c & FreezePositionY ? 0 : 1,
                                    c & FreezePositionZ ? 0 : 1));
        b.setAngularFactor(btVector3(c & FreezeRotationX ? 0 : 1, c & FreezeRotationY ? 0 : 1,
                                     c & FreezeRotationZ ? 0 : 1));
        if (c & FreezePosition) {
            // The factors only scale later forces and impulses, so motion already present on a
            // frozen axis must be removed. Velocity (3, 0, 2) with X frozen becomes (0, 0, 2).
            btVector3 v = b.getLinearVelocity() * b.getLinearFactor();
            b.setLinearVelocity(v);
        }
        if (c & FreezeRotation) b.setAngularVelocity(b.getAngularVelocity() * b.getAngularFactor());
        bs.constraints = c;
        b.activate(true);
    }
    const Transform& t = rb.transform();
    Vector3 p = t.position();
    Quaternion r = t.rotation();
    if (bs.kinematic) {
        Vector3 tp = bs.hasKinematicTarget ? bs.targetPos : p;
        Quaternion tr = bs.hasKinematicTarget ? bs.targetRot : r;
        btTransform target = ToBt(tp + tr * bs.com, tr);
        if (dt > 0) {
            btVector3 lin, ang;
            // Must run before the new pose is set, because it measures the move from the old one.
            // A move of 0.1 m in 0.02 s gives 5 m/s, which lets contacts carry or push other
            // bodies instead of treating the kinematic one as standing still.
            btTransformUtil::calculateVelocity(b.getWorldTransform(), target, dt, lin, ang);
            b.setLinearVelocity(lin);
            b.setAngularVelocity(ang);
            rb.velocity_ = FromBt(lin);
            rb.angularVelocity_ = FromBt(ang);
        }
        b.setInterpolationWorldTransform(b.getWorldTransform());
        b.setWorldTransform(target);
        world->updateSingleAabb(&b);
    } else {
        if (PoseMoved(p, r, bs.lastPos, bs.lastRot)) {
            // Moved by game code (teleport): the body follows, keeping its velocity.
            b.setWorldTransform(ToBt(p + r * bs.com, r));
            b.setInterpolationWorldTransform(b.getWorldTransform());
            b.activate(true);
            world->updateSingleAabb(&b);
            bs.lastPos = p;
            bs.lastRot = r;
            // Previous and current pose jump together, so the pair does not span the teleport.
            bs.prevPos = bs.curPos = p;
            bs.prevRot = bs.curRot = r;
        }
        if (rb.velocityDirty_) {
            b.setLinearVelocity(ToBt(rb.velocity_));
            b.setAngularVelocity(ToBt(rb.angularVelocity_));
            b.activate(true);
        }
        // Forces gathered since the last sync go in at once and are cleared below, so each acts
        // for one step. Bullet ignores them on a sleeping body, hence the activation.
        if (rb.force_ != Vector3(0) || rb.torque_ != Vector3(0)) {
            b.applyCentralForce(ToBt(rb.force_));
            b.applyTorque(ToBt(rb.torque_));
            b.activate(true);
        }
        if (rb.wakeRequest_) b.activate(true);
        // Checked after the wake request, so sleep wins when both are set.
        if (rb.sleepRequest_) {
            b.setActivationState(ISLAND_SLEEPING);
            b.setLinearVelocity(btVector3(0, 0, 0));
            b.setAngularVelocity(btVector3(0, 0, 0));
        }
    }
    rb.force_ = rb.torque_ = Vector3(0);
    rb.velocityDirty_ = rb.wakeRequest_ = rb.sleepRequest_ = false;
    // Taken after all changes above, so these are the velocities with which the body enters the
    // step.
    bs.preVelocity = FromBt(b.getLinearVelocity());
    bs.preAngular = FromBt(b.getAngularVelocity());
}

// Runs before the step, as WriteBack runs after it. Live flags come first because ResolveBody
// reads them, and colliders come before bodies because they fill the child lists and request
// rebuilds that SyncBody carries out. structureDirty may be cleared only once all colliders have
// seen it.
void PhysicsImpl::Sync(float dt) {
    for (auto& bs : bodies) bs->live = bs->rb && bs->rb->isActiveAndEnabled();
    for (auto& cs : colliders)
        if (cs->collider) SyncCollider(*cs);
    structureDirty = false;
    for (auto& bs : bodies)
        if (bs->rb) SyncBody(*bs, dt);
}

// Copies simulated poses and velocities back to the game objects and shifts the pose history by
// one step. Kinematic bodies go the other way: their target is written to the Transform and then
// used up.
void PhysicsImpl::WriteBack() {
    for (auto& up : bodies) {
        BodyState& bs = *up;
        if (!bs.rb || !bs.body || !bs.inWorld) continue;
        Rigidbody& rb = *bs.rb;
        btRigidBody& b = *bs.body;
        bs.prevPos = bs.curPos;
        bs.prevRot = bs.curRot;
        Transform& t = rb.transform();
        if (bs.kinematic) {
            if (bs.hasKinematicTarget) {
                t.SetPosition(bs.targetPos);
                t.SetRotation(bs.targetRot);
                bs.hasKinematicTarget = false;
            }
            bs.curPos = t.position();
            bs.curRot = t.rotation();
            continue;
        }
        // A sleeping body has not moved, so its Transform is left untouched and no rounding creeps
        // in.
        if (b.isActive() || b.getActivationState() == WANTS_DEACTIVATION) {
            const btTransform& wt = b.getWorldTransform();
            Quaternion r = glm::normalize(FromBt(wt.getRotation()));
            // Takes the centre-of-mass shift out again. An unrotated body with com (0, -0.5, 0)
            // and its Bullet origin at y = 2 puts the object at y = 2.5.
            Vector3 p = FromBt(wt.getOrigin()) - r * bs.com;
            if (!t.parent()) {
                t.localPosition = p;
                t.localRotation = r;
            } else {
                t.SetPosition(p);
                t.SetRotation(r);
            }
            // Read back from the Transform instead of using p and r, because conversion through a
            // parent can round. The next SyncBody then compares like with like and sees no false
            // teleport.
            bs.lastPos = t.position();
            bs.lastRot = t.rotation();
        }
        rb.velocity_ = FromBt(b.getLinearVelocity());
        rb.angularVelocity_ = FromBt(b.getAngularVelocity());
        bs.curPos = bs.lastPos;
        bs.curRot = bs.lastRot;
    }
    // Triggers and characters ride on whatever moved them.
    for (ColliderState* cs : triggers) UpdateStandalonePose(*cs, false);
}

}  // namespace boleia::detail

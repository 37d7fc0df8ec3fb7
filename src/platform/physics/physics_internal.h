// Private to src/platform/physics: the Bullet-side records behind the physics components.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/physics/character_controller.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/wheel_collider.h"

namespace boleia {
namespace detail {

inline btVector3 ToBt(const Vector3& v) {
    return btVector3(v.x, v.y, v.z);
}
inline Vector3 FromBt(const btVector3& v) {
    return Vector3(v.x(), v.y(), v.z());
}
inline btQuaternion ToBt(const Quaternion& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Quaternion FromBt(const btQuaternion& q) {
    return Quaternion(q.w(), q.x(), q.y(), q.z());
}
inline btTransform ToBt(const Vector3& p, const Quaternion& r) {
    return btTransform(ToBt(r), ToBt(p));
}

// World position and rotation of t in one walk up its parents, without the 4×4 matrices of
// Transform::position() (the per-step hot path: wheels, child colliders, triggers).
inline void WorldPose(const Transform& t, Vector3& position, Quaternion& rotation) {
    position = t.localPosition;
    rotation = t.localRotation;
    for (const Transform* q = t.parent(); q; q = q->parent()) {
        position = q->localPosition + q->localRotation * (q->localScale * position);
        rotation = q->localRotation * rotation;
    }
}

// `shape` as a compound whose children are all boxes, else null. The trigger and ray tests
// take such a compound child by child with their exact box tests; other shapes go to Bullet's
// general tests.
inline const btCompoundShape* CompoundOfBoxes(const btCollisionShape* shape) {
    if (shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return nullptr;
    auto* compound = static_cast<const btCompoundShape*>(shape);
    for (int i = 0; i < compound->getNumChildShapes(); ++i)
        if (compound->getChildShape(i)->getShapeType() != BOX_SHAPE_PROXYTYPE) return nullptr;
    return compound;
}

// What a shape or a joint was built from, compared each step: fixed arrays, no allocation.
using ShapeKeyData = std::array<float, 8>;
using JointKeyData = std::array<float, 29>;

enum class ObjKind { Body, Static, Trigger, Character };

// Set as the user pointer of every Bullet collision object we create.
struct ObjInfo {
    ObjKind kind = ObjKind::Static;
    BodyState* body = nullptr;          // Body, and triggers that ride on a body
    ColliderState* collider = nullptr;  // Static, Trigger, Character
    int layer = 0;
};

enum class Placement { None, Child, Static, Trigger, Character, Wheel };

struct ColliderState {
    Collider* collider = nullptr;
    Placement placement = Placement::None;
    BodyState* body = nullptr;            // resolved attached body (live ones only)
    std::vector<const Transform*> chain;  // ancestors when resolved, to notice re-parenting
    ShapeKeyData key{};                   // shape parameters when the shape was built
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> meshArrays;
    std::vector<btVector3> meshVertices;
    std::vector<int> meshIndices;
    std::unique_ptr<btCollisionObject> object;  // Static, Trigger, Character
    ObjInfo info;
    btTransform childLocal = btTransform::getIdentity();  // Child: relative to the body object
    Vector3 relPos{0};
    Quaternion relRot = QuaternionIdentity();
    Vector3 lastPos{0};
    Quaternion lastRot = QuaternionIdentity();
    int layer = 0;
    bool inWorld = false;
    float volume = 0;
};

struct BodyState {
    Rigidbody* rb = nullptr;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btCollisionShape> placeholder;
    ObjInfo info;
    std::vector<ColliderState*> children;  // compound order
    std::vector<ColliderState*> wheels;
    bool live = false;
    bool inWorld = false;
    bool rebuild = true;
    // parameters the body was built with
    float mass = -1;
    bool kinematic = false;
    float drag = -1, angularDrag = -1;
    bool gravity = true;
    int constraints = -1;
    int layer = 0;
    Vector3 com{0};  // object-local centre of mass used by Bullet
    // pose bookkeeping: what we last wrote to (or read from) the Transform
    Vector3 lastPos{0};
    Quaternion lastRot = QuaternionIdentity();
    Vector3 prevPos{0}, curPos{0};
    Quaternion prevRot = QuaternionIdentity(), curRot = QuaternionIdentity();
    bool hasKinematicTarget = false;
    Vector3 targetPos{0};
    Quaternion targetRot = QuaternionIdentity();
    Vector3 preVelocity{0}, preAngular{0};  // before the step, for impact speeds
};

struct JointState {
    ConfigurableJoint* joint = nullptr;
    std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
    BodyState* a = nullptr;
    BodyState* b = nullptr;
    JointKeyData key{};
    Rigidbody* boundTo = nullptr;
    bool bound = false;
};

}  // namespace detail

namespace detail {
struct PhysicsImpl {
    explicit PhysicsImpl(PhysicsWorld& owner);
    ~PhysicsImpl();

    PhysicsWorld& owner;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::unique_ptr<btOverlapFilterCallback> filter;

    std::vector<std::unique_ptr<detail::ColliderState>> colliders;
    std::vector<std::unique_ptr<detail::BodyState>> bodies;
    std::vector<std::unique_ptr<detail::JointState>> joints;
    std::vector<detail::ColliderState*> triggers;  // live triggers this step

    struct Pair {
        Ref<Collider> a, b;
    };
    std::unordered_map<uint64_t, Pair> triggerPairs;  // overlapping now
    std::unordered_map<uint64_t, Pair> contactPairs;  // touching now
    bool structureDirty = true;

    // sync.cpp
    void Sync(float dt);
    void SyncCollider(detail::ColliderState& cs);
    void SyncBody(detail::BodyState& bs, float dt);
    void RebuildBody(detail::BodyState& bs);
    void RemoveCollider(detail::ColliderState& cs);
    void PlaceStandalone(detail::ColliderState& cs);
    void UpdateStandalonePose(detail::ColliderState& cs, bool force);
    void WriteBack();
    detail::BodyState* ResolveBody(detail::ColliderState& cs);
    void DestroyBodyObject(detail::BodyState& bs);
    // joints.cpp
    void SyncJoints();
    void ReleaseJoint(detail::JointState& js);
    // wheels.cpp
    void StepWheels(float dt);
    void StepWheel(detail::BodyState& bs, WheelCollider& w, float sprungMass, int groundedCount,
                   float dt);
    std::vector<Vector3> wheelScratch;  // per-body work space, kept to avoid allocations
    std::vector<float> shareScratch;
    // events.cpp
    void DetectAndDeliver();
    std::vector<btCollisionObject*> candidateScratch;  // trigger tests, kept between steps
    // helpers
    detail::ColliderState* ColliderFromWrapper(const btCollisionObjectWrapper* w) const;
    detail::ColliderState* ColliderFromHit(const btCollisionObject* o, int childIndex) const;
    bool RayClosest(const btVector3& from, const btVector3& to, int layerMask, bool hitTriggers,
                    const btCollisionObject* ignore, RaycastHit& hit, float& fraction);
    void EnsureSynced();
};

std::unique_ptr<btCollisionShape> BuildShape(ColliderState& cs, const Vector3& scale,
                                             float& volume);
ShapeKeyData ShapeKey(const Collider& c, const Vector3& scale);
}  // namespace detail

}  // namespace boleia

// Physics: rigid bodies, colliders, triggers, layers and scene queries (Bullet underneath).
//
// Units are metres, kilograms and seconds; Y is up and +Z forward. The physics world of a
// game World is created the first time a physics component wakes up in it (PhysicsWorld::Of),
// steps once per fixed step (0.02 s) and writes body poses back to the Transforms. Trigger
// enter / stay / exit and collision enter reach every component of the collider's object and
// of its rigid body's object, disabled behaviours too (being disabled stops frame hooks only).
// Fields marked "live" may be changed at any time; the next step picks them up.
#pragma once

#include <limits>
#include <span>
#include <vector>

#include "platform/core/object.h"

namespace boleia {

class Rigidbody;
class PhysicsWorld;
namespace detail {
struct ColliderState;
struct BodyState;
struct PhysicsImpl;
}  // namespace detail

// [SECTION] Enumerations and small records
enum class QueryTriggerInteraction { UseGlobal = 0, Ignore = 1, Collide = 2 };
enum class ForceMode { Force = 0, Impulse = 1, VelocityChange = 2, Acceleration = 5 };
enum class RigidbodyInterpolation { None = 0, Interpolate = 1 };

// Freeze flags for Rigidbody::constraints (world axes), combinable with |.
namespace RigidbodyConstraints {
constexpr int None = 0;
constexpr int FreezePositionX = 2, FreezePositionY = 4, FreezePositionZ = 8;
constexpr int FreezeRotationX = 16, FreezeRotationY = 32, FreezeRotationZ = 64;
constexpr int FreezePosition = 14, FreezeRotation = 112, FreezeAll = 126;
}  // namespace RigidbodyConstraints

constexpr int kAllLayers = -1;
constexpr int kIgnoreRaycastLayer = 2;
constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);
constexpr float kInfinity = std::numeric_limits<float>::infinity();

struct ContactPoint {
    Vector3 point{0};
    Vector3 normal{0};  // from the other collider towards this one
    float separation = 0;
};

// What OnCollisionEnter receives; valid only during the call.
struct Collision {
    Collider* thisCollider = nullptr;
    Collider* collider = nullptr;      // the other collider
    Rigidbody* rigidbody = nullptr;    // the other collider's body, or null
    GameObject* gameObject = nullptr;  // the other body's object (else the other collider's)
    Vector3 relativeVelocity{0};       // other minus this at the contact, before the impact, m/s
    ContactPoint contact;              // the deepest contact point
    int contactCount = 0;
    float relativeSpeed() const { return glm::length(relativeVelocity); }
    Transform& transform() const { return gameObject->transform(); }
};

struct RaycastHit {
    Vector3 point{0};
    Vector3 normal{0};
    float distance = 0;  // along the ray (or sweep) from its origin, metres
    Collider* collider = nullptr;
    Rigidbody* rigidbody() const;
    Transform* transform() const;
};

// [SECTION] Colliders
class Collider : public Component {
public:
    bool isTrigger = false;  // live: a trigger reports overlaps and never pushes
    float friction = 0.6f;   // live: Coulomb friction with other colliders
    float bounciness = 0;    // live: 0..1

    // The rigid body this collider belongs to: on its object or the nearest parent.
    Rigidbody* attachedRigidbody() const;

    enum class Shape { Box, Sphere, Capsule, Mesh, Wheel, Character };
    virtual Shape shape() const = 0;

    void Awake() override;
    bool WantsFrameHooks() const override { return false; }
    ~Collider() override;

protected:
    friend class PhysicsWorld;
    friend struct detail::PhysicsImpl;
    detail::ColliderState* state_ = nullptr;
};

class BoxCollider : public Collider {
public:
    Vector3 center{0};  // live, local to the object
    Vector3 size{1};    // live, full extents before the object's scale
    Shape shape() const override { return Shape::Box; }
    BOLEIA_FIELDS(BoxCollider, isTrigger, center, size)
};

class SphereCollider : public Collider {
public:
    Vector3 center{0};
    float radius = 0.5f;  // scaled by the largest axis of the object's scale
    Shape shape() const override { return Shape::Sphere; }
    BOLEIA_FIELDS(SphereCollider, isTrigger, center, radius)
};

class CapsuleCollider : public Collider {
public:
    Vector3 center{0};
    float radius = 0.5f;
    float height = 2;   // total, caps included
    int direction = 1;  // 0 X, 1 Y, 2 Z
    Shape shape() const override { return Shape::Capsule; }
    BOLEIA_FIELDS(CapsuleCollider, isTrigger, center, radius, height, direction)
};

// A triangle mesh for static scenery (roads, terrain, buildings). On a rigid body it only
// suits kinematic bodies; dynamic bodies should use boxes, spheres and capsules.
class MeshCollider : public Collider {
public:
    std::vector<Vector3> vertices;  // local to the object
    std::vector<int> indices;       // three per triangle
    Shape shape() const override { return Shape::Mesh; }
    // Call after changing vertices or indices of a live collider (the mesh is rebuilt).
    void MarkMeshChanged() { ++meshVersion_; }
    int meshVersion() const { return meshVersion_; }
    BOLEIA_FIELDS(MeshCollider, isTrigger)

private:
    int meshVersion_ = 0;
};

// [SECTION] Rigid body
class Rigidbody : public Component {
public:
    float mass = 1;             // kg, live
    float drag = 0;             // live, 1/s: each step scales velocity by 1 / (1 + drag·dt)
    float angularDrag = 0.05f;  // live, 1/s: the same rule for angular velocity
    bool useGravity = true;     // live
    // Live. A kinematic body ignores gravity and forces, goes where its Transform (or
    // MovePosition) puts it and pushes others; made dynamic again, it starts from the velocity
    // of its last kinematic step (zero if it stood still).
    bool isKinematic = false;
    int constraints = RigidbodyConstraints::None;  // live, world axes
    RigidbodyInterpolation interpolation = RigidbodyInterpolation::None;
    float maxAngularVelocity = 50;  // rad/s

    Vector3 velocity() const { return velocity_; }
    void SetVelocity(const Vector3& v);
    Vector3 angularVelocity() const { return angularVelocity_; }  // rad/s, world
    void SetAngularVelocity(const Vector3& w);
    float speed() const { return glm::length(velocity_); }

    // Centre of mass in the object's local space. Automatic (from the colliders) until set.
    Vector3 centerOfMass() const;
    void SetCenterOfMass(const Vector3& local);
    void ResetCenterOfMass();
    Vector3 worldCenterOfMass() const;

    Vector3 GetPointVelocity(const Vector3& worldPoint) const;
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const Vector3& force, const Vector3& worldPoint,
                            ForceMode mode = ForceMode::Force);
    // Kinematic bodies: the pose the body moves to during the next step.
    void MovePosition(const Vector3& p);
    void MoveRotation(const Quaternion& r);

    void WakeUp();
    void Sleep();
    bool IsSleeping() const;

    // Pose to draw this frame, between the last two steps when interpolating.
    Vector3 renderPosition() const;
    Quaternion renderRotation() const;

    void Awake() override;
    bool WantsFrameHooks() const override { return false; }
    ~Rigidbody() override;

    BOLEIA_FIELDS(Rigidbody, mass, drag, angularDrag, useGravity, isKinematic, constraints)

private:
    friend class PhysicsWorld;
    friend struct detail::PhysicsImpl;
    detail::BodyState* state_ = nullptr;
    Vector3 velocity_{0};
    Vector3 angularVelocity_{0};
    Vector3 force_{0};  // accumulated until the next step
    Vector3 torque_{0};
    Vector3 centerOfMass_{0};
    bool customCenterOfMass_ = false;
    bool velocityDirty_ = false;
    bool wakeRequest_ = false;
    bool sleepRequest_ = false;
};

// [SECTION] Scene-wide settings and queries of the current world
struct Physics {
    static Vector3 gravity();
    static void SetGravity(const Vector3& g);
    // The layer collision matrix: ignored pairs neither collide nor trigger.
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);
    static bool queriesHitTriggers();  // what UseGlobal means; true by default
    static void SetQueriesHitTriggers(bool value);

    static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                        float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Vector3& origin, const Vector3& direction,
                        float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit,
                         int layerMask = kDefaultRaycastLayers,
                         QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool SphereCast(const Vector3& origin, float radius, const Vector3& direction,
                           RaycastHit& hit, float maxDistance = kInfinity,
                           int layerMask = kDefaultRaycastLayers,
                           QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    // Fills results (caller-owned) and returns how many were written.
    static int OverlapSphere(const Vector3& center, float radius, std::span<Collider*> results,
                             int layerMask = kAllLayers,
                             QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
    static bool CheckSphere(const Vector3& center, float radius, int layerMask = kAllLayers,
                            QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
};

}  // namespace boleia

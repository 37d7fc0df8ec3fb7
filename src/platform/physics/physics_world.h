// PhysicsWorld: the Bullet world of one game World, a WorldSystem stepped at each fixed step.
//
// Per step: sync moved Transforms and changed components into Bullet, wheel forces, one
// Bullet step of dt, poses back to Transforms, then trigger and collision callbacks. Created
// on first use by PhysicsWorld::Of, so scenes and tests need no set-up.
#pragma once

#include <memory>
#include <span>

#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace boleia {

class CharacterController;
class ConfigurableJoint;

class PhysicsWorld : public WorldSystem {
public:
    static PhysicsWorld& Of(World& world);    // adds it when missing
    static PhysicsWorld* Find(World& world);  // null when none yet
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;

    Vector3 gravity{0, -9.81f, 0};
    bool queriesHitTriggers = true;
    void IgnoreLayerCollision(int a, int b, bool ignore);
    bool GetIgnoreLayerCollision(int a, int b) const;
    bool LayersCollide(int a, int b) const { return (matrix_[a & 31] >> (b & 31)) & 1u; }
    uint32_t LayerMask(int layer) const { return matrix_[layer & 31]; }  // layers it meets

    // [SECTION] Queries (see Physics for the meaning of the arguments)
    bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                 float maxDistance, int layerMask, QueryTriggerInteraction q);
    bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                    float maxDistance, int layerMask, QueryTriggerInteraction q);
    int OverlapSphere(const Vector3& center, float radius, std::span<Collider*> results,
                      int layerMask, QueryTriggerInteraction q);

    // [SECTION] Rendering between steps
    float interpolationAlpha() const;  // 0..1 of the way from the previous step to the next
    // Where to draw t this frame: its pose with interpolated bodies between their steps.
    Matrix4 RenderLocalToWorld(const Transform& t) const;

    // [SECTION] Statistics
    int stepCount() const { return stepCount_; }
    int bodyCount() const;

    // [SECTION] WorldSystem
    void BeginFrame(World&) override;
    void FixedStep(World&, float dt) override;
    void OnComponentDestroyed(Component& c) override;

    // Engine internals: components register themselves when they wake up.
    using Impl = detail::PhysicsImpl;
    Impl& impl() { return *impl_; }
    void Add(Collider& c);
    void Add(Rigidbody& b);
    void Add(ConfigurableJoint& j);
    int MoveCharacter(CharacterController& cc, const Vector3& motion);

private:
    World& world_;
    std::unique_ptr<Impl> impl_;
    uint32_t matrix_[32];
    int stepCount_ = 0;
    double accumulator_ = 0;
};

}  // namespace boleia

// CharacterController: an upright capsule moved by Move() with collide-and-slide, climbing
// steps up to stepOffset and walkable slopes up to slopeLimit. Move() applies no gravity: the
// caller adds its own fall to the motion (SimpleMove does, at 9.81 m/s² while airborne).
#pragma once

#include "platform/physics/physics.h"

namespace boleia {

namespace CollisionFlags {
constexpr int None = 0, Sides = 1, Above = 2, Below = 4;
}

class CharacterController : public Collider {
public:
    Vector3 center{0, 1, 0};  // capsule centre, local offset (rotation ignored: always upright)
    float radius = 0.5f;
    float height = 2;
    float stepOffset = 0.3f;  // m
    float slopeLimit = 45;    // degrees
    float skinWidth = 0.02f;  // m kept between the capsule and what it touches
    float minMoveDistance = 0.0005f;

    // Moves by motion (metres, world), sliding along what it hits; returns CollisionFlags.
    int Move(const Vector3& motion);
    // Moves at speed (m/s) horizontally with gravity for this frame; true when grounded.
    bool SimpleMove(const Vector3& speed);
    bool isGrounded() const { return grounded_; }
    Vector3 velocity() const { return velocity_; }
    int collisionFlags() const { return flags_; }

    Shape shape() const override { return Shape::Character; }
    BOLEIA_FIELDS(CharacterController, center, radius, height, stepOffset, slopeLimit)

private:
    friend class PhysicsWorld;
    friend struct detail::PhysicsImpl;
    bool grounded_ = false;
    int flags_ = 0;
    Vector3 velocity_{0};
    float fallSpeed_ = 0;
};

}  // namespace boleia

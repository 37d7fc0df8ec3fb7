// CharacterControl: moves the walking character on its capsule controller in first or third
// person and drives its camera. Movement first, then the camera; nothing while canMove is off.
#pragma once

#include "platform/core/world.h"
#include "platform/physics/character_controller.h"
#include "platform/render/camera.h"

namespace boleia {

class CharacterControl : public Behaviour {
public:
    float walkingSpeed = 7.5f;  // m/s, current ground speed
    float runningSpeed = 11.5f;
    float normalSpeed = 7.5f;  // copied from walkingSpeed at start
    float crouchSpeed = 4;
    float gravity = 20;     // m/s²
    float jumpHeight = 3;   // m/s upwards set by Jump
    float turnSpeed = 360;  // degrees/s towards the walking direction (third person)
    float lookSpeed = 2;
    float lookXLimit = 45;  // degrees, first-person pitch
    Vector3 crouchScale{1, 0.5f, 1};
    Vector3 playerScale{1, 1, 1};
    Ref<Camera> playerCamera;
    Ref<Transform> cameraPivot;
    float orbitDistance = 4;
    float orbitHeight = 1.5f;
    float cameraSmooth = 10;
    float firstPersonHeight = 1.6f;
    float orbitX = 0, orbitY = 0;  // degrees, third-person yaw and pitch
    bool thirdPerson = false;
    Vector2 RunAxis{0};  // x sideways, y forward
    Vector2 LookAxis{0};
    Ref<CharacterController> characterController;
    Vector3 moveDirection{0};  // m/s, y the vertical speed
    float rotationX = 0;       // degrees, first-person pitch
    bool canMove = true;
    bool isRunning = false;

    static constexpr float kDeadZone = 0.1f;
    static constexpr float kOrbitPitchMin = -40, kOrbitPitchMax = 70;

    void Jump();
    void Run();
    void Walk();
    void Crouch();
    void Stand();
    void ToggleCameraMode();

    void Start() override;
    void Update() override;
    // One frame of movement and camera with this frame time (Update calls it).
    void Step(float dt);

    bool IsGrounded() const { return characterController && characterController->isGrounded(); }
    BOLEIA_FIELDS(CharacterControl, walkingSpeed, runningSpeed, normalSpeed, crouchSpeed, gravity,
                  jumpHeight, turnSpeed, lookSpeed, lookXLimit, crouchScale, playerScale,
                  playerCamera, cameraPivot, orbitDistance, orbitHeight, cameraSmooth,
                  firstPersonHeight, orbitX, orbitY, thirdPerson, RunAxis, LookAxis,
                  characterController, moveDirection, rotationX, canMove, isRunning, IsGrounded())

private:
    void Move(float dt);
    void MoveCamera(float dt);
    Vector3 cameraAt_{0};
    bool cameraFollowing_ = false;
};

}  // namespace boleia

// CharacterControl: walking, running, jumping and the on-foot cameras.
#include "character/CharacterControl.h"

#include <cmath>

#include "platform/anim/animator.h"

namespace boleia {

namespace {
// Moves a walking body and its camera from RunAxis and LookAxis, which this code only reads.
// Update hands the frame time to Step, which runs Move and then MoveCamera, so third-person
// walking is steered by the camera as the previous frame left it. moveDirection lasts between
// frames: x and z are replaced each time, while y carries the vertical speed that Jump sets and
// gravity lowers. Flat drops a vector's height and scales the rest to length 1, or gives zero when
// it is almost vertical.
Vector3 Flat(Vector3 v) {
    v.y = 0;
    float len = glm::length(v);
    return len < 1e-5f ? Vector3(0) : v / len;
}
}  // namespace

void CharacterControl::Jump() {
    moveDirection.y = jumpHeight;  // no ground check: a jump in the air jumps again
}

void CharacterControl::Run() {
    // The running flag needs a pushed stick, but the speed goes up either way.
    if (glm::length(RunAxis) > kDeadZone) isRunning = true;
    walkingSpeed = runningSpeed;
}

void CharacterControl::Walk() {
    isRunning = false;
    walkingSpeed = normalSpeed;
}

void CharacterControl::Crouch() {
    transform().localScale = crouchScale;
    // Shifts the body by half a unit to go with the new scale. Stand shifts it back, so the two
    // calls must alternate or the body drifts up or down.
    transform().Translate(Vector3(0, -0.5f, 0));
    walkingSpeed = crouchSpeed;
}

void CharacterControl::Stand() {
    transform().localScale = playerScale;
    transform().Translate(Vector3(0, 0.5f, 0));
    walkingSpeed = normalSpeed;
}

void CharacterControl::ToggleCameraMode() {
    // Starts the orbit behind the body's present heading instead of at an old angle.
    orbitX = transform().eulerAngles().y;
    orbitY = 0;
    thirdPerson = !thirdPerson;
}

void CharacterControl::Start() {
    if (!characterController) characterController = GetComponent<CharacterController>();
    // Walk and Stand return to this speed, so the starting walkingSpeed replaces any normalSpeed
    // set in the scene.
    normalSpeed = walkingSpeed;
}

void CharacterControl::Update() {
    Step(time().deltaTime);
}

void CharacterControl::Step(float dt) {
    if (!canMove) return;
    Move(dt);
    MoveCamera(dt);
}

void CharacterControl::Move(float dt) {
    Vector3 horizontal(0);
    if (thirdPerson) {
        if (glm::length(RunAxis) > kDeadZone) {
            Transform* cam = playerCamera ? &playerCamera->transform() : &transform();
            Vector3 d = Flat(cam->forward()) * RunAxis.y + Flat(cam->right()) * RunAxis.x;
            if (glm::length(d) > 1e-5f) {
                // Yaw is 0 along +z and 90 along +x, hence x before z.
                float want = glm::degrees(std::atan2(d.x, d.z));
                float have = transform().eulerAngles().y;
                // Wraps the difference to the shorter way round: from 170 to -170 it is 20, not
                // -340. At 360 degrees/s and a 0.02 s frame the turn is held to 7.2, giving 177.2.
                float diff = std::remainder(want - have, 360.f);
                float maxTurn = turnSpeed * dt;
                float turn = std::abs(diff) < maxTurn ? diff : std::copysign(maxTurn, diff);
                transform().SetEulerAngles({0, have + turn, 0});
            }
            // The body moves along the stick at once, even while it is still turning. The length
            // of d is kept, so a half-pushed stick walks at half speed.
            horizontal = d * walkingSpeed;
        }
    } else {
        horizontal =
            (transform().forward() * RunAxis.y + transform().right() * RunAxis.x) * walkingSpeed;
    }
    moveDirection.x = horizontal.x;
    moveDirection.z = horizontal.z;
    bool grounded = characterController && characterController->isGrounded();
    if (!grounded) moveDirection.y -= gravity * dt;
    if (CharacterController* cc = characterController.get())
        cc->Move(moveDirection * dt);
    else
        transform().Translate(moveDirection * dt);
}

void CharacterControl::MoveCamera(float dt) {
    Camera* cam = playerCamera.get();
    if (!cam) return;
    Transform& ct = cam->transform();
    if (thirdPerson) {
        orbitX += dt * lookSpeed * LookAxis.x * 100;
        orbitY -= dt * LookAxis.y * lookSpeed * 100;
        orbitY = glm::clamp(orbitY, kOrbitPitchMin, kOrbitPitchMax);
        Vector3 pivot = cameraPivot ? cameraPivot->position() : transform().position();
        Vector3 look = pivot + Vector3(0, orbitHeight, 0);
        // With both angles at 0 the camera sits orbitDistance behind the look point along -z.
        Vector3 wanted =
            look + QuaternionFromEuler({orbitY, orbitX, 0}) * Vector3(0, 0, -orbitDistance);
        // From where the camera stood last frame: turning the body (its parent) must not
        // swing it.
        Vector3 from = cameraFollowing_ ? cameraAt_ : wanted;
        // At 0.02 s and a cameraSmooth of 10 the camera covers a fifth of the remaining way. The
        // clamp keeps a long frame from overshooting.
        Vector3 at = glm::mix(from, wanted, glm::clamp(dt * cameraSmooth, 0.f, 1.f));
        ct.SetPosition(at);
        cameraAt_ = at;
        cameraFollowing_ = true;
        ct.LookAt(look);
    } else {
        // Makes the next third-person frame start at its wanted place instead of gliding from an
        // old one.
        cameraFollowing_ = false;
        rotationX = glm::clamp(rotationX - LookAxis.y * lookSpeed, -lookXLimit, lookXLimit);
        // Yaw turns the whole body, so walking follows the view, while pitch tilts only the
        // camera.
        float yaw = transform().eulerAngles().y + LookAxis.x * lookSpeed;
        transform().SetEulerAngles({0, yaw, 0});
        ct.localPosition = Vector3(0, firstPersonHeight, 0);
        ct.localRotation = QuaternionFromEuler({rotationX, 0, 0});
    }
}

}  // namespace boleia

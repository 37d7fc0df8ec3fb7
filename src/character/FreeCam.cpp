// FreeCam: look, fly, slide along obstacles, zoom and roll.
#include "character/FreeCam.h"

#include "platform/anim/animator.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"

namespace boleia {

namespace {
// Turns and flies the object's own transform and zooms the separate cam. Update handles look and
// keyboard flight each frame, while FixedUpdate handles joystick flight in physics steps. The
// stored angles are the source of the rotation: whoever changes one calls ApplyRotation, which
// rebuilds localRotation from all three.
Vector3 Normalised(Vector3 v) {
    float len = glm::length(v);
    return len < 1e-5f ? Vector3(0) : v / len;
}
}  // namespace

void FreeCam::IncreaseFov() {
    // One step per call, with no frame time involved: at the default limits 58 goes to 60, not 63.
    if (cam) cam->fieldOfView = glm::clamp(cam->fieldOfView + zoomSpeed, minFov, maxFov);
}
void FreeCam::DecreaseFov() {
    if (cam) cam->fieldOfView = glm::clamp(cam->fieldOfView - zoomSpeed, minFov, maxFov);
}
void FreeCam::RotateZPositive() {
    rotationZ = glm::clamp(rotationZ + rotationStep, -maxZRotation, maxZRotation);
    ApplyRotation();
}
void FreeCam::RotateZNegative() {
    rotationZ = glm::clamp(rotationZ - rotationStep, -maxZRotation, maxZRotation);
    ApplyRotation();
}
void FreeCam::ResetRotationZ() {
    rotationZ = 0;
    ApplyRotation();
}
void FreeCam::ApplyRotation() {
    transform().localRotation = QuaternionFromEuler({rotationX, rotationY, rotationZ});
}

void FreeCam::OnEnable() {
    if (pivotCam) transform().localPosition = pivotCam->localPosition;
}
void FreeCam::OnDisable() {
    if (pivotCam) transform().localPosition = pivotCam->localPosition;
}

void FreeCam::Update() {
    // Look, with last frame's look input.
    rotationX = glm::clamp(rotationX - LookAxis.y * lookSpeed, -lookXLimit, lookXLimit);
    // Yaw has no limit, unlike pitch.
    rotationY += LookAxis.x * lookSpeed;
    ApplyRotation();
    // Keyboard flying passes through everything.
    if (Input* in = Input::Get()) {
        Vector3 d = Normalised(transform().right() * in->GetAxis("Horizontal") +
                               transform().forward() * in->GetAxis("Vertical"));
        if (d != Vector3(0)) {
            float speed = in->GetKey("Left Shift") ? fastMovementSpeed : movementSpeed;
            transform().Translate(d * speed * time().deltaTime);
        }
    }
    LookAxis = TouchField ? TouchField->TouchDist() : Vector2(0);
}

void FreeCam::FixedUpdate() {
    if (joystick) FlyWithJoystick(joystick->Direction, time().fixedDeltaTime);
}

void FreeCam::FlyWithJoystick(Vector2 direction, float dt) {
    if (direction == Vector2(0)) return;
    // Normalising drops the stick's strength, so a half push flies at full speed. Stick up follows
    // the camera's own forward, so a pitched camera climbs or dives.
    Vector3 d = Normalised(transform().TransformDirection(Vector3(direction.x, 0, direction.y)));
    if (d == Vector3(0)) return;
    Vector3 from = transform().position();
    RaycastHit hit;
    auto blocked = [&](const Vector3& dir) {
        return Physics::SphereCast(from, radiousCheck, dir, hit, distanceCheck, cameraLayerMask,
                                   QueryTriggerInteraction::Ignore);
    };
    // With detectCollision off the cast is skipped and hit stays unfilled; the return here keeps
    // it from being read.
    if (!detectCollision || !blocked(d)) {
        transform().SetPosition(from + d * movementSpeed * dt);
        return;
    }
    // Removes the part of d that points into the wall. With d (0.6, 0, 0.8) and normal (0, 0, -1)
    // the dot is -0.8, leaving (0.6, 0, 0), which normalises to a full-speed slide along x.
    Vector3 slid = Normalised(d - hit.normal * glm::dot(d, hit.normal));
    if (slid == Vector3(0) || blocked(slid)) return;  // a corner: stay
    transform().SetPosition(from + slid * movementSpeed * dt);
}

}  // namespace boleia

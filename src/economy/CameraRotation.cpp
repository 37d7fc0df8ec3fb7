// CameraRotation: sideways finger or mouse movement swings the camera around its target.
#include "economy/CameraRotation.h"

#include "platform/input/input.h"

namespace boleia {

// The orbit radius is measured once from where the scene placed the camera, and LateUpdate then
// holds it even when the target moves. With no target, distance keeps its configured value.
void CameraRotation::Start() {
    if (target) distance = glm::length(transform().position() - target->position());
}

void CameraRotation::LateUpdate() {
    Transform* t = target.get();
    if (!t) return;
    float angle = 0;
    if (Input* in = Input::Get()) {
        const Touch* finger = nullptr;
        for (const Touch& touch : in->touches())
            if (!touch.fromMouse) {
                finger = &touch;
                break;
            }
        // A real finger takes precedence over the mouse: while one rests without moving, the angle
        // stays 0 and the mouse is not read.
        if (finger) {
            if (finger->phase == TouchPhase::Moved) angle = finger->deltaPosition.x * rotationSpeed;
        } else if (in->GetMouseButton(0)) {
            angle = in->GetAxis("Mouse X") * rotationSpeed;
        }
    }
    Transform& self = transform();
    Vector3 center = t->position();
    if (angle != 0) {
        Quaternion turn = glm::angleAxis(glm::radians(angle), Vector3(0, 1, 0));
        self.SetPositionAndRotation(center + turn * (self.position() - center),
                                    turn * self.rotation());
    }
    // Runs on frames without input too, so the camera follows a moving target at the fixed radius.
    self.SetPosition(center - self.forward() * distance);
    self.LookAt(center);
}

}  // namespace boleia

// CameraLookAt: turns toward the truck and jumps about 70 m ahead of it once it is far away.
#include "controls/CameraLookAt.h"

#include <algorithm>

#include "platform/core/world.h"
#include "platform/render/camera.h"

namespace boleia {

void CameraLookAt::Initialize(Transform& self) {
    m_camera = CameraUnder(self);
}

// Keeps the field of view found on entry for OnDisable to put back. The two calls must alternate,
// as a second enable in a row would save the 40 instead.
void CameraLookAt::OnEnable(Transform&, Transform*, Vector3) {
    if (Camera* cam = m_camera.get()) {
        m_fov = cam->fieldOfView;
        cam->fieldOfView = 40;
    }
}

void CameraLookAt::OnDisable(Transform&, Transform*, Vector3) {
    if (Camera* cam = m_camera.get()) cam->fieldOfView = m_fov;
}

void CameraLookAt::Update(Transform& self, Transform* target, Vector3 offset, float) {
    if (!target) return;
    float dt = DeltaTime(self);
    Vector3 look = target->position() + offset - self.position();
    if (glm::length(look) > 1e-4f) {
        Quaternion wanted = glm::quatLookAtLH(glm::normalize(look), Vector3(0, 1, 0));
        self.SetRotation(glm::slerp(self.rotation(), wanted, std::clamp(damping * dt, 0.f, 1.f)));
    }
    if (dist > kRepositionDistance) {
        int r = self.world().random().Range(-15, 15);  // whole metres aside, -15..14
        // The half turn and the negative z cancel out, giving 70 m ahead and 5 m up. The farthest
        // spot is sqrt(15² + 5² + 70²), about 71.8 m away, which is under the 80 m limit, so a
        // jump does not itself cause another.
        Vector3 ahead =
            EulerDegrees({0, YawDegrees(target->rotation()) - 180, 0}) * Vector3(float(r), 5, -70);
        self.SetPosition(target->position() + ahead);
        self.LookAt(target->position());
    }
    // Measured last, so a jump is decided on the previous frame's distance.
    dist = glm::length(self.position() - target->position());
}

}  // namespace boleia

// Helpers shared by the driving camera's modes: Euler angles, the rig's camera, input axes.
#include "controls/CameraMode.h"

#include <cmath>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"

namespace boleia {

Quaternion EulerDegrees(const Vector3& degrees) {
    Vector3 r = glm::radians(degrees);
    return glm::angleAxis(r.y, Vector3(0, 1, 0)) * glm::angleAxis(r.x, Vector3(1, 0, 0)) *
           glm::angleAxis(r.z, Vector3(0, 0, 1));
}

float YawDegrees(const Quaternion& rotation) {
    Vector3 f = rotation * Vector3(0, 0, 1);
    Vector3 r = rotation * Vector3(1, 0, 0);
    // Looking straight up or down the forward axis has no heading: the right axis still has.
    float yaw = std::abs(f.y) < 0.9999f ? std::atan2(f.x, f.z) : std::atan2(-r.z, r.x);
    float d = glm::degrees(yaw);
    return d < 0 ? d + 360 : d;
}

float CameraMode::GetInputForAxis(std::string_view axisName) {
    if (axisName.empty()) return 0;
    Input* in = Input::Get();
    return in ? in->GetAxis(axisName) : 0;
}

Camera* CameraMode::CameraUnder(Transform& self) {
    return self.gameObject().GetComponentInChildren<Camera>(true);
}

float CameraMode::DeltaTime(Transform& self) {
    return self.world().time().deltaTime;
}

}  // namespace boleia

// Camera: lens agreement, view and projection matrices, and the hand render.
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/renderer3d.h"
#include "platform/render/renderer3d_impl.h"

namespace boleia {

void Camera::SyncLens() {
    const float sensorHeight = sensorSize.y > 0 ? sensorSize.y : 24.f;
    if (focalLength != seenFocalLength_ && focalLength > 0) {
        fieldOfView = glm::degrees(2 * std::atan(sensorHeight / (2 * focalLength)));
    } else if (fieldOfView != seenFieldOfView_) {
        float fov = std::clamp(fieldOfView, 0.01f, 179.f);
        focalLength = sensorHeight / (2 * std::tan(glm::radians(fov) / 2));
    }
    seenFieldOfView_ = fieldOfView;
    seenFocalLength_ = focalLength;
}

void Camera::Render() {
    if (auto* renderer = world().GetSystem<Renderer3D>()) renderer->RenderCameraNow(world(), *this);
}

Matrix4 CameraWorldToView(const Camera& camera) {
    const Transform& t = camera.transform();
    Matrix4 rigid = glm::translate(Matrix4(1), t.position()) * glm::mat4_cast(t.rotation());
    // Engine +Z forward becomes GL's -Z forward: one flip, which also turns left-handed into
    // right-handed.
    return glm::scale(Matrix4(1), Vector3(1, 1, -1)) * glm::inverse(rigid);
}

Matrix4 render3d::ProjectionWithPlanes(const Camera& camera, float aspect, float nearPlane,
                                       float farPlane) {
    float fov = std::clamp(camera.fieldOfView, 0.01f, 179.f);
    nearPlane = std::max(nearPlane, 1e-4f);
    farPlane = std::max(farPlane, nearPlane * 1.001f);
    Matrix4 p = glm::perspective(glm::radians(fov), std::max(aspect, 1e-4f), nearPlane, farPlane);
    // Lens shift slides the frame sideways by a fraction of its size (an off-axis frustum).
    p[2][0] = 2 * camera.lensShift.x;
    p[2][1] = 2 * camera.lensShift.y;
    return p;
}

Matrix4 CameraProjection(const Camera& camera, float aspect) {
    return render3d::ProjectionWithPlanes(camera, aspect, camera.nearClipPlane,
                                          camera.farClipPlane);
}

}  // namespace boleia

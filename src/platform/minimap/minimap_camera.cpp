// The minimap's overhead camera: follows its vehicle from above into the minimap picture.
#include "platform/minimap/minimap_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/render/render_texture.h"

namespace boleia {

Transform* MiniMapCamera::followed() const {
    if (Transform* t = target.get()) return t;
    return transform().parent() ? transform().parent() : &transform();
}

void MiniMapCamera::Awake() {
    int side = std::clamp(textureSize, 16, 2048);
    picture_ = std::make_shared<RenderTexture>(side, side, 16);
    picture_->name = "MiniMap";
    Camera* cam = GetComponent<Camera>();
    if (!cam) cam = gameObject().AddComponent<Camera>();
    cam->targetTexture = picture_;
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color{0.16f, 0.22f, 0.16f, 1};
    cam->allowHDR = false;
    cam->allowMSAA = false;
    cam->fixedDaylight = true;  // the map reads the same at midnight as at noon
    cam->depth = -10;           // before the screen cameras
    camera_ = cam;
    Place();
}

void MiniMapCamera::OnEnable() {
    if (Camera* cam = camera_.get()) cam->SetEnabled(true);
}

void MiniMapCamera::OnDisable() {
    if (Camera* cam = camera_.get()) cam->SetEnabled(false);
}

void MiniMapCamera::LateUpdate() {
    Place();
}

void MiniMapCamera::Place() {
    Camera* cam = camera_.get();
    Transform* t = followed();
    if (!cam || !t) return;
    float height = heightM * std::max(zoom, 0.01f);
    cam->fieldOfView = fieldOfView;
    cam->nearClipPlane = std::max(1.f, height * 0.05f);
    cam->farClipPlane = height * 2 + 500;
    // Heading from the target's forward flattened onto the ground.
    Vector3 f = t->forward();
    f.y = 0;
    float yaw = rotateWithTarget && glm::length(f) > 1e-4f ? std::atan2(f.x, f.z) : 0.f;
    Quaternion heading = glm::angleAxis(yaw, Vector3(0, 1, 0));
    Quaternion down = glm::angleAxis(glm::radians(90.f), Vector3(1, 0, 0));  // +Z to -Y
    transform().SetPositionAndRotation(t->position() + Vector3(0, height, 0), heading * down);
}

}  // namespace boleia

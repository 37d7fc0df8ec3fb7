// MiniMapCamera: the overhead camera a vehicle carries for the minimap. It looks straight down
// from `heightM` above its target, turned with the target's heading, and draws into its own
// render texture (the minimap picture), under a fixed daylight whatever the sky's hour.
// Disabling the component switches the camera off.
#pragma once

#include <memory>

#include "platform/core/world.h"
#include "platform/render/camera.h"

namespace boleia {

class RenderTexture;

// Layer of things only the minimap draws (the route line); screen cameras leave it out.
constexpr int kMiniMapLayer = 31;
constexpr uint32_t kMiniMapLayerBit = 1u << kMiniMapLayer;

class MiniMapCamera : public Behaviour {
public:
    Ref<Transform> target;         // followed; empty: the parent object (the vehicle carrying it)
    float heightM = 220;           // above the target; 220 m shows about 300 m across at 70 degrees
    float fieldOfView = 70;        // vertical, degrees
    float zoom = 1;                // height multiplier (the full-screen map zooms out)
    bool rotateWithTarget = true;  // heading-up; false keeps north (+Z) up
    int textureSize = 256;         // pixels per side of the picture

    // The picture this camera draws into; made in Awake, kept for the component's life.
    const std::shared_ptr<RenderTexture>& picture() const { return picture_; }
    Camera* camera() const { return camera_.get(); }
    Transform* followed() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    BOLEIA_FIELDS(MiniMapCamera, target, heightM, fieldOfView, zoom, rotateWithTarget, textureSize)

private:
    void Place();

    std::shared_ptr<RenderTexture> picture_;
    Ref<Camera> camera_;
};

}  // namespace boleia

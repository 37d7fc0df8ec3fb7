// GpuInstancingManager: the instancing package's role — repeated props (same mesh and
// material) are drawn with one instanced call for the camera it is pointed at. While the scene
// has an enabled manager, only its camera (once set) batches; other cameras (mirrors, photos)
// draw object by object. Without a manager every camera batches.
#pragma once

#include "platform/core/object.h"
#include "platform/render/camera.h"

namespace boleia {

class GpuInstancingManager : public Component {
public:
    Ref<Camera> renderCamera;

    void SetCamera(Camera* camera) { renderCamera = camera; }

    bool WantsFrameHooks() const override { return false; }
    BOLEIA_FIELDS(GpuInstancingManager, renderCamera)
};

}  // namespace boleia

// BuscarCameraMainAtiva: keeps the GPU instancing manager pointed at the active main camera.
#pragma once

#include "platform/core/world.h"
#include "platform/render/gpu_instancing.h"

namespace boleia {

class BuscarCameraMainAtiva : public Behaviour {
public:
    Ref<Camera> cameraEncontrada;  // the camera found last
    Ref<GpuInstancingManager> gpuInstancing;

    // The first active, enabled camera tagged "MainCamera", or none; remembered. Scans every
    // object: Update calls it only once the camera it remembers stops qualifying.
    Camera* ObterCameraMainAtiva();
    void Update() override;

    BOLEIA_FIELDS(BuscarCameraMainAtiva, cameraEncontrada, gpuInstancing)
};

}  // namespace boleia

// BuscarCameraMainAtiva: finds the active main camera every frame for the instancing manager.
#include "controls/BuscarCameraMainAtiva.h"

#include "core/GameNames.h"

namespace boleia {

Camera* BuscarCameraMainAtiva::ObterCameraMainAtiva() {
    cameraEncontrada = nullptr;
    for (Camera* cam : world().FindObjectsOfType<Camera>())
        if (cam->isActiveAndEnabled() && cam->CompareTag(names::kMainCamera)) {
            cameraEncontrada = cam;
            break;
        }
    return cameraEncontrada.get();
}

void BuscarCameraMainAtiva::Update() {
    Camera* cam = ObterCameraMainAtiva();
    if (cam && gpuInstancing) gpuInstancing->SetCamera(cam);
}

}  // namespace boleia

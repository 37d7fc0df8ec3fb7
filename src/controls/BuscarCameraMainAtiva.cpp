// BuscarCameraMainAtiva: keeps the instancing manager on the active main camera every frame.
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

// The search walks every object, so each frame keeps the camera found last while it is still
// an active, enabled main camera, and searches only once it is not.
void BuscarCameraMainAtiva::Update() {
    Camera* cam = cameraEncontrada.get();
    if (!cam || !cam->isActiveAndEnabled() || !cam->CompareTag(names::kMainCamera))
        cam = ObterCameraMainAtiva();
    if (cam && gpuInstancing) gpuInstancing->SetCamera(cam);
}

}  // namespace boleia

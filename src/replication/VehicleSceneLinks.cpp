// VehicleSceneLinks: the scene's half of a spawned vehicle's wiring.
#include "replication/VehicleSceneLinks.h"

#include "controls/MobileButtons.h"
#include "controls/VehicleCameraController.h"
#include "jobs/SetMiniMap.h"
#include "platform/minimap/minimap_camera.h"
#include "platform/minimap/minimap_renderer.h"
#include "replication/OnSpawnTruck.h"

namespace boleia {

void VehicleSceneLinks::OnEnable() {
    OnSpawnTruck::OnWireScene.Subscribe(this, [this](OnSpawnTruck& v) { Link(v); });
}

void VehicleSceneLinks::OnDisable() {
    OnSpawnTruck::OnWireScene.Unsubscribe(this);
}

void VehicleSceneLinks::Link(OnSpawnTruck& vehicle) {
    World& w = world();
    if (auto* camera = dynamic_cast<MiniMapCamera*>(vehicle.minimapCamera.get()))
        if (MiniMapRenderer* renderer = MiniMapRenderer::Find(w)) {
            renderer->SetCamera(camera);
            renderer->SetEnabled(true);
        }
    if (auto* rig = w.FindObjectOfType<VehicleCameraController>())
        rig->Iniciar(&vehicle.transform());
    if (auto* gps = w.FindObjectOfType<SetMiniMap>()) gps->truck = &vehicle.transform();
    if (auto* buttons = w.FindObjectOfType<MobileButtons>(true))
        if (Button* engineBrake = buttons->engineBrakeButton.get())
            engineBrake->gameObject().SetActive(vehicle.useEngineBrake);
}

}  // namespace boleia

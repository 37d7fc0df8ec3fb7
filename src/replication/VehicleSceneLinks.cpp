// VehicleSceneLinks: the scene's half of a spawned vehicle's wiring.
#include "replication/VehicleSceneLinks.h"

#include "character/EnterExit.h"
#include "controls/MobileButtons.h"
#include "controls/VehicleCameraController.h"
#include "jobs/SetMiniMap.h"
#include "jobs/SistemaFrete.h"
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
    // Once per spawned vehicle: the scans over the scene's objects are paid here, not per frame.
    if (MiniMapRenderer* renderer = MiniMapRenderer::Find(w)) {
        vehicle.minimapRenderer = renderer;
        if (auto* camera = dynamic_cast<MiniMapCamera*>(vehicle.minimapCamera.get())) {
            renderer->SetCamera(camera);
            renderer->SetEnabled(true);
        }
    }
    if (auto* rig = w.FindObjectOfType<VehicleCameraController>()) {
        vehicle.vehicleCameraController = rig;
        rig->Iniciar(&vehicle.transform());
    }
    if (auto* gps = w.FindObjectOfType<SetMiniMap>()) {
        vehicle.setMiniMap = gps;
        gps->truck = &vehicle.transform();
    }
    if (auto* door = w.FindObjectOfType<EnterExit>()) {
        vehicle.enterExit = door;
        door->SetEnterExit();
    }
    if (auto* frete = w.FindObjectOfType<SistemaFrete>()) {
        vehicle.sistemaFrete = frete;
        frete->AtualizarBotaoCarregar();  // a saved job of this vehicle can be restored now
    }
    if (auto* buttons = w.FindObjectOfType<MobileButtons>(true)) {
        vehicle.mobileButtons = buttons;
        if (Button* engineBrake = buttons->engineBrakeButton.get())
            engineBrake->gameObject().SetActive(vehicle.useEngineBrake);
    }
}

}  // namespace boleia

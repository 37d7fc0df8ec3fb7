// Shared state of the driving package: settings, mobile inputs record, scene manager.
#include "platform/vehicle/vehicle_settings.h"

#include "platform/vehicle/vehicle_controller.h"

namespace boleia {

VehicleSettings& VehicleSettings::Get() {
    static VehicleSettings settings;
    return settings;
}

VehicleInputs& VehicleInputs::Mobile() {
    static VehicleInputs inputs;
    return inputs;
}

bool VehicleInputManager::gyroUsed = false;

VehicleSceneManager& VehicleSceneManager::Of(World& world) {
    if (auto* m = world.FindObjectOfType<VehicleSceneManager>(true)) return *m;
    GameObject* o = world.CreateObject("VehicleSceneManager");
    return *o->AddComponent<VehicleSceneManager>();
}

VehicleController* VehicleSceneManager::ActivePlayerVehicle(World& world) {
    auto* m = world.FindObjectOfType<VehicleSceneManager>(true);
    return m ? m->activePlayerVehicle.get() : nullptr;
}

}  // namespace boleia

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

namespace {

// Controls ask for the player's vehicle every frame; a world of thousands of objects should
// not be searched each time. The handle reads empty once its manager is gone.
struct ManagerCache {
    const World* world = nullptr;
    Ref<VehicleSceneManager> manager;
};
thread_local ManagerCache g_managerCache;

VehicleSceneManager* FindManager(World& world) {
    if (g_managerCache.world == &world && g_managerCache.manager)
        return g_managerCache.manager.get();
    auto* m = world.FindObjectOfType<VehicleSceneManager>(true);
    if (m) g_managerCache = {&world, m};
    return m;
}

}  // namespace

VehicleSceneManager& VehicleSceneManager::Of(World& world) {
    if (auto* m = FindManager(world)) return *m;
    GameObject* o = world.CreateObject("VehicleSceneManager");
    return *o->AddComponent<VehicleSceneManager>();
}

VehicleController* VehicleSceneManager::ActivePlayerVehicle(World& world) {
    auto* m = FindManager(world);
    return m ? m->activePlayerVehicle.get() : nullptr;
}

}  // namespace boleia

// Scene-name checks against the current world, and the names the engine takes from the game.
#include "core/GameNames.h"

#include "platform/core/world.h"
#include "platform/vehicle/vehicle_controller.h"  // completes vehicle_settings.h
#include "platform/vehicle/vehicle_settings.h"

namespace boleia::names {

bool IsActiveScene(std::string_view name) {
    World* world = World::Current();
    return world && SceneNameEquals(world->activeScene().name, name);
}

void ApplyToEngine() {
    VehicleSettings::Get().playerVehicleTag = std::string(kTruck);
}

}  // namespace boleia::names

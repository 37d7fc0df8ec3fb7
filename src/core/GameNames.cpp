// Scene-name checks against the current world, and the names the engine takes from the game.
#include "core/GameNames.h"

#include "platform/core/world.h"
#include "platform/vehicle/vehicle_controller.h"  // completes vehicle_settings.h
#include "platform/vehicle/vehicle_settings.h"

namespace boleia::names {

// Ties the name constants to the running world and the vehicle settings. The scene check reads the
// current world on each call and is false when there is none.
bool IsActiveScene(std::string_view name) {
    World* world = World::Current();
    return world && SceneNameEquals(world->activeScene().name, name);
}

std::string VehicleId(std::string_view objectName) {
    std::string id(objectName);
    constexpr std::string_view kClone = "(Clone)";
    // The search resumes where it erased: in "Bus(Clone)(Clone)" the second copy slides to index 3
    // and is found there.
    for (size_t at = id.find(kClone); at != std::string::npos; at = id.find(kClone, at))
        id.erase(at, kClone.size());
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    size_t b = 0, e = id.size();
    while (b < e && blank(id[b])) ++b;
    while (e > b && blank(id[e - 1])) --e;
    return id.substr(b, e - b);
}

void ApplyToEngine() {
    VehicleSettings::Get().playerVehicleTag = std::string(kTruck);
}

}  // namespace boleia::names

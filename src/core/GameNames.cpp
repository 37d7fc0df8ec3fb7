// Scene-name checks against the current world.
#include "core/GameNames.h"

#include "platform/core/world.h"

namespace boleia::names {

bool IsActiveScene(std::string_view name) {
    World* world = World::Current();
    return world && SceneNameEquals(world->activeScene().name, name);
}

}  // namespace boleia::names

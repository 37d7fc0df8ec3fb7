// Boot scene (build position 0): nothing but the hand-over to the menu.
#include "content/scenes/Scenes.h"
#include "flow/SceneButtons.h"
#include "platform/services/services_lifetime.h"

namespace boleia {

void BuildBootScene(World& world) {
    world.CreateObject("Services")->AddComponent<services::ServicesLifetime>();
    world.CreateObject("Boot")->AddComponent<BootLoader>();
}

}  // namespace boleia

// Boot scene (build position 0): nothing but the hand-over to the menu.
#include "content/scenes/Scenes.h"
#include "flow/SceneButtons.h"

namespace boleia {

void BuildBootScene(World& world) {
    world.CreateObject("Boot")->AddComponent<BootLoader>();
}

}  // namespace boleia

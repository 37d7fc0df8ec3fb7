// The build list. Position 1 is the menu and position 2 the online world: the room browser
// addresses scenes by these positions.
#include "content/scenes/Scenes.h"

#include "content/character/OnFootWorld.h"
#include "core/GameNames.h"

namespace boleia {

void RegisterGameScenes(World& world) {
    names::ApplyToEngine();  // whoever plays the game's scenes plays them with its names
    content::RegisterOnFootCommands();
    world.RegisterScene("Boot", BuildBootScene);
    world.RegisterScene("Menu", BuildMenuScene);
    world.RegisterScene("Online", BuildOnlineScene);
    world.RegisterScene("OFFLINE", BuildOfflineScene);
}

}  // namespace boleia

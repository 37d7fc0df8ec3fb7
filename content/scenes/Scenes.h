// The game's scenes, in build-list order: 0 Boot, 1 Menu, 2 Online, 3 OFFLINE.
#pragma once

#include "platform/core/world.h"

namespace boleia {

void RegisterGameScenes(World& world);

void BuildBootScene(World& world);
void BuildMenuScene(World& world);
void BuildOfflineScene(World& world);
void BuildOnlineScene(World& world);

}  // namespace boleia

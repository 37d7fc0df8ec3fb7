// Where customization reads and writes files: the world's data folder (the game's), or a data
// folder on the store's own folder when the world has none set (tests, tools).
#pragma once

#include "platform/core/world.h"
#include "platform/store/data_folder.h"

namespace boleia {

DataFolder GameDataFolder(World& world);

}  // namespace boleia

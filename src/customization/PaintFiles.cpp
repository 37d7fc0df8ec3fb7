// The data folder customization uses.
#include "customization/PaintFiles.h"

#include "platform/store/store.h"

namespace boleia {

DataFolder GameDataFolder(World& world) {
    if (world.dataFolder) return *world.dataFolder;
    return DataFolder(world.store ? world.store->DataDir() : std::filesystem::path("boleia-data"));
}

}  // namespace boleia

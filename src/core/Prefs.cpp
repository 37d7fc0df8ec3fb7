// Prefs: forwards to the store that the app or the test world attached to the world.
#include "core/Prefs.h"

#include <cassert>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace boleia {

Store& Prefs() {
    World* world = World::Current();
    assert(world && world->store &&
           "attach a Store to the World (world.store) before running game code");
    if (!world || !world->store) {
        // Release builds: keep running on a throwaway store rather than crash.
        static Store fallback(std::filesystem::temp_directory_path() / "boleia-no-store");
        Log::Error("No key-value store attached to the world; using a temporary one");
        return fallback;
    }
    return *world->store;
}

}  // namespace boleia

// Prefs: the key-value store of the running world, as game code reaches it.
#pragma once

#include "platform/store/store.h"

namespace boleia {

// The current world's store. Every world the game or a test runs has one.
Store& Prefs();

}  // namespace boleia

// The "Navegador de salas" tab of the menu's online panel: MultiplayerManager with its paged
// room list, the create form that hands off to the online world, the outdated-build notice,
// and the relay-only host and join by code (RelayNetManager with RelaySimpleUI).
#pragma once

#include "platform/core/world.h"

namespace boleia {

// Builds the tab's root panel, filling `parent`, with its behaviours wired.
GameObject* BuildRoomBrowserTab(World& world, Transform& parent);

}  // namespace boleia

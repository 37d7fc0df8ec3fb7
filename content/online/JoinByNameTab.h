// The "Entrar por nome" tab of the menu's online panel: OnlinePanel with its room list, its
// join-by-name field, its create dialog and its progress overlay.
#pragma once

#include "platform/core/world.h"

namespace boleia {

// Builds the tab's root panel, filling `parent`, with its OnlinePanel wired.
GameObject* BuildJoinByNameTab(World& world, Transform& parent);

}  // namespace boleia

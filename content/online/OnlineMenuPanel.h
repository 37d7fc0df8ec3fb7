// The menu's online panel, "PainelOnline": a header with the way back ("ClosePanel") and three
// tabs, one page shown at a time — "Salas" (create a room, or join one from the list or by its
// code), "Entrar por nome" (join a room by typing its name) and "Navegador de salas" (every
// room, of every version, page by page).
#pragma once

#include "platform/core/world.h"

namespace boleia {

class MenuModeSelector;

// Builds the panel under `canvas` and gives it to `mode` (its painelOnline and ClosePanel).
GameObject* BuildOnlineMenuPanel(World& world, Transform* canvas, MenuModeSelector& mode);

}  // namespace boleia

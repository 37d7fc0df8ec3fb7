// The menu's tab pictures, drawn in white on transparent so the tab colours tint them.
#pragma once

#include <memory>

#include "platform/render/texture.h"

namespace boleia {

// 0 Início (a house), 1 Garagem (a truck), 2 Finanças (a banknote), 3 Ajustes (a cog); null
// for any other tab and when there is no window to hold a texture.
std::shared_ptr<render::Texture> MakeTabIcon(int tab);

}  // namespace boleia

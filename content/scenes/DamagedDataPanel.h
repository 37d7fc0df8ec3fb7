// The menu's notice that saved data was damaged and a copy was kept.
#pragma once

#include "platform/ui/ui.h"

namespace boleia {

// A shaded card with the notice and an OK button ("FecharAviso"), over the rest of `canvas`;
// it hides itself at start unless the store started from a damaged file.
void AddDamagedDataNotice(Transform* canvas);

}  // namespace boleia

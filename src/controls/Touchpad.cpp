// Touchpad: a hidden area never stays pressed.
#include "controls/Touchpad.h"

namespace boleia {

void Touchpad::OnDisable() {
    input = 0;
    pressing = false;
}

}  // namespace boleia

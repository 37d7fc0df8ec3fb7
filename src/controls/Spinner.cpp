// Spinner: a steady turn about the local up axis, frame-rate independent.
#include "controls/Spinner.h"

namespace boleia {

void Spinner::Update() {
    transform().Rotate({0, degreesPerSecond * time().deltaTime, 0});
}

}  // namespace boleia

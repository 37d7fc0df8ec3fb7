// AntenaPos: a part held at its local pose every physics step.
#include "truck/AntenaPos.h"

namespace boleia {

void AntenaPos::Start() {
    posicaoRelativa = transform().localPosition;
    rot = transform().localRotation;
}

void AntenaPos::FixedUpdate() {
    transform().localPosition = posicaoRelativa;
    transform().localRotation = rot;
}

}  // namespace boleia

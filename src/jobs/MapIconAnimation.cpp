// Marker animation: float, spin and pulse from the start position and scale.
#include "jobs/MapIconAnimation.h"

#include <cmath>

namespace boleia {

void MapIconAnimation::Start() {
    posInicial = transform().position();
    escalaInicial = transform().localScale;
}

void MapIconAnimation::Update() {
    float t = float(time().time);
    Transform& tr = transform();
    tr.SetPosition(posInicial + Vector3(0, 1, 0) * (altura * std::sin(t * velocidadeFlutuacao)));
    float turn = glm::radians(velocidadeRotacao * time().deltaTime);
    tr.SetRotation(glm::angleAxis(turn, Vector3(0, 1, 0)) * tr.rotation());
    tr.localScale = escalaInicial * (1 + intensidadePulso * std::sin(t * velocidadePulso));
}

}  // namespace boleia

// TrailerFake: wheel spin of a visual-only trailer from the distance it moved each frame.
#include "truck/TrailerFake.h"

#include <numbers>

namespace boleia {

void TrailerFake::Start() {
    ultimaPosicao = transform().position();
    gameObject().tag = "Ghost";
}

void TrailerFake::Update() {
    float dt = time().deltaTime;
    Vector3 p = transform().position();
    velocidadeAtual = dt > 0 ? glm::distance(p, ultimaPosicao) / dt : 0;
    ultimaPosicao = p;
    // A distance has no sign: the wheels only ever roll forward.
    float degrees = velocidadeAtual * dt / (raioRoda * 2 * std::numbers::pi_v<float>)*360;
    for (Ref<Transform>& roda : rodas)
        if (Transform* r = roda.get()) r->Rotate(Vector3(degrees, 0, 0));
}

}  // namespace boleia

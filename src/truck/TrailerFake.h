// TrailerFake: a visual-only trailer. Its wheels roll forward by the distance it moved each
// frame; it retags itself "Ghost" so that look-ups of "Trailer" or "Truck" never find it.
#pragma once

#include <vector>

#include "platform/core/world.h"

namespace boleia {

class TrailerFake : public Behaviour {
public:
    std::vector<Ref<Transform>> rodas;  // wheel models to spin; empty entries are skipped
    float raioRoda = 0.5f;              // wheel radius, m
    float velocidadeAtual = 0;          // m/s measured over the last frame, never negative
    Vector3 ultimaPosicao{0};           // world position in the previous frame

    void Start() override;
    void Update() override;

    BOLEIA_FIELDS(TrailerFake, rodas, raioRoda, velocidadeAtual, ultimaPosicao)
};

}  // namespace boleia

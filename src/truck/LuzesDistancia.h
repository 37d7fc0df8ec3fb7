// LuzesDistancia: switches scene lights off beyond a distance from the camera (or another
// target), so that only the lamps near the player cost light in the renderer.
#pragma once

#include <vector>

#include "platform/core/world.h"
#include "platform/render/light.h"

namespace boleia {

class LuzesDistancia : public Behaviour {
public:
    std::vector<Ref<Light>> luzes;
    float distanciaMax = 50;  // metres; a light this far or farther is off
    Ref<Transform> alvo;      // measured from here; the main camera when empty

    void SetCamera(Transform* target) { alvo = target; }

    void Start() override;
    void Update() override;

    BOLEIA_FIELDS(LuzesDistancia, luzes, distanciaMax, alvo)

private:
    void FindCamera();
};

}  // namespace boleia

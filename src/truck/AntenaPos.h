// AntenaPos: pins a part (an antenna, a light bar) to its modelled place under its parent,
// whatever physics or other behaviours did to it during the step.
#pragma once

#include "platform/core/world.h"

namespace boleia {

class AntenaPos : public Behaviour {
public:
    Vector3 posicaoRelativa{0};             // local position, taken when it first runs
    Quaternion rot = QuaternionIdentity();  // local rotation, taken when it first runs

    void Start() override;
    void FixedUpdate() override;

    BOLEIA_FIELDS(AntenaPos, posicaoRelativa, rot)
};

}  // namespace boleia

// Spinner: turns its object about its up axis at a steady rate (a turntable, a beacon's mirror).
#pragma once

#include "platform/core/world.h"

namespace boleia {

class Spinner : public Behaviour {
public:
    float degreesPerSecond = 10;

    void Update() override;

    BOLEIA_FIELDS(Spinner, degreesPerSecond)
};

}  // namespace boleia

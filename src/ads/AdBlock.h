// AdBlock: a marker component with no behaviour of its own.
#pragma once

#include "platform/core/world.h"

namespace boleia {

class AdBlock : public Behaviour {
public:
    BOLEIA_FIELDS(AdBlock)
};

}  // namespace boleia

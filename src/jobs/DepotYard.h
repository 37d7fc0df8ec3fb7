// DepotYard: the yard beside a depot site, in world positions: where the entry and destination
// markers go and the bay where a job's trailer stands, with the paved yard and the lane out of
// the bay as ground rectangles (x, z).
#pragma once

#include "platform/core/object.h"

namespace boleia {

class DepotYard : public Component {
public:
    Vector3 start{0}, finish{0}, trailerPosition{0}, kingpin{0};
    Quaternion trailerRotation = QuaternionIdentity();
    Vector3 laneDirection{0, 0, 1};
    Vector2 yardMin{0}, yardMax{0}, laneMin{0}, laneMax{0};

    bool WantsFrameHooks() const override { return false; }
    BOLEIA_FIELDS(DepotYard, start, finish, trailerPosition, trailerRotation, kingpin,
                  laneDirection)
};

}  // namespace boleia

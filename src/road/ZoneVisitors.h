// ZoneVisitors: which vehicles are inside a trigger zone. A vehicle touches a zone with
// several colliders (its body boxes, a hitch), so a zone counts them per vehicle: the first
// collider in is the vehicle's entry, the last one out its exit.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/object.h"
#include "platform/physics/physics.h"

namespace boleia {

// The object tagged `tag` that a collider belongs to: the collider's own object, or the object
// of its rigid body (on the collider's object or the nearest parent). Null for anything else.
GameObject* TaggedVehicle(Collider& other, std::string_view tag);

class ZoneVisitors {
public:
    // True when this collider is the vehicle's first one inside.
    bool Enter(GameObject& vehicle);
    // True when this collider was the vehicle's last one inside.
    bool Exit(GameObject& vehicle);
    int count() const;  // vehicles inside now

private:
    std::vector<std::pair<Ref<GameObject>, int>> inside_;
};

}  // namespace boleia

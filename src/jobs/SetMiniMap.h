// SetMiniMap: turns the GPS route on from the player's vehicle to a target, and off again
// (freight jobs, rides). At most one route at a time: a new one replaces the old.
#pragma once

#include "platform/core/world.h"
#include "platform/minimap/minimap_route.h"

namespace boleia {

class SetMiniMap : public Behaviour {
public:
    Ref<Transform> truck;    // the player's vehicle; set when it spawns
    Ref<MiniMapRoute> Rota;  // the route object, drawn while active

    // Ends any route, then routes from `truck` to `destino` and shows it. `usaDireita` does not
    // change the route (the roads already keep to the right).
    void AtivarRota(bool usaDireita, Transform* destino);
    // Clears both route points and hides the route.
    void EncerrarRotas();

    // A route started before the vehicle existed takes it as its start once `truck` is set.
    void Update() override;
    BOLEIA_FIELDS(SetMiniMap, truck, Rota)
};

}  // namespace boleia

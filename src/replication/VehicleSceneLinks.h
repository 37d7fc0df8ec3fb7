// VehicleSceneLinks: points a world's camera rig, minimap and GPS at the vehicle that has just
// spawned, and hides the engine-brake button of a vehicle without one. One per world scene.
#pragma once

#include "platform/core/world.h"

namespace boleia {

class OnSpawnTruck;

class VehicleSceneLinks : public Behaviour {
public:
    void OnEnable() override;
    void OnDisable() override;
    void Link(OnSpawnTruck& vehicle);
    BOLEIA_FIELDS(VehicleSceneLinks)
};

}  // namespace boleia

// CameraRotation: a plain showcase orbit — a finger (or the mouse with the left button held)
// swinging sideways turns the camera about its target.
#pragma once

#include "platform/core/world.h"

namespace boleia {

class CameraRotation : public Behaviour {
public:
    Ref<Transform> target;
    float rotationSpeed = 5;  // degrees per unit of horizontal movement
    float distance = 0;       // to the target, measured when it first runs

    void Start() override;
    void LateUpdate() override;

    BOLEIA_FIELDS(CameraRotation, target, rotationSpeed, distance)
};

}  // namespace boleia

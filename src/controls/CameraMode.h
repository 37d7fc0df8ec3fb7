// CameraMode: one way the driving camera rig follows the truck (cab, orbit, roadside). The
// VehicleCameraController owns one object of each mode and calls the active one every frame.
#pragma once

#include <string_view>

#include "platform/core/object.h"
#include "platform/render/camera.h"

namespace boleia {

// Euler angles in degrees applied Z, then X, then Y, as transforms take them.
Quaternion EulerDegrees(const Vector3& degrees);
// Yaw (degrees, 0..360) of a rotation, as Transform::eulerAngles().y gives it.
float YawDegrees(const Quaternion& rotation);

class CameraMode {
public:
    virtual ~CameraMode() = default;
    // `self` is the camera rig, `target` the followed transform; `z` is the roll request.
    virtual void Initialize(Transform& /*self*/) {}
    virtual void OnEnable(Transform& /*self*/, Transform* /*target*/, Vector3 /*targetOffset*/) {}
    virtual void Reset(Transform& /*self*/, Transform* /*target*/, Vector3 /*targetOffset*/) {}
    virtual void Update(Transform& /*self*/, Transform* /*target*/, Vector3 /*targetOffset*/,
                        float /*z*/) {}
    virtual void OnDisable(Transform& /*self*/, Transform* /*target*/, Vector3 /*targetOffset*/) {}

    // The legacy input axis, or 0 for an empty name or a world without input.
    static float GetInputForAxis(std::string_view axisName);

    // Each mode lists its fields (BOLEIA_RECORD), also when reached through the controller's
    // array of modes.
    virtual void VisitFields(FieldVisitor&) const {}

protected:
    static Camera* CameraUnder(Transform& self);  // the rig's camera, on it or below it
    static float DeltaTime(Transform& self);
};

}  // namespace boleia

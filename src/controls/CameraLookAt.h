// CameraLookAt: the roadside view — the camera waits ahead of the truck and watches it pass.
#pragma once

#include <string>

#include "controls/CameraMode.h"

namespace boleia {

class CameraLookAt : public CameraMode {
public:
    float damping = 6;  // how fast the view turns to the truck
    float minFov = 10, maxFov = 60, fovSpeed = 20, fovDamping = 4;
    bool autoFov = false;
    std::string fovAxis;
    bool enableMovement = false;
    float movementSpeed = 2, movementDamping = 5;
    std::string forwardAxis, sidewaysAxis, verticalAxis;
    Ref<Camera> m_camera;
    float m_fov = 60;                                 // the camera's field of view before this mode
    float dist = 0;                                   // rig to target last frame, m
    static constexpr float kRepositionDistance = 80;  // m: farther than this, jump ahead

    BOLEIA_RECORD(damping, minFov, maxFov, fovSpeed, fovDamping, autoFov, fovAxis, enableMovement,
                  movementSpeed, movementDamping, forwardAxis, sidewaysAxis, verticalAxis, m_camera,
                  m_fov, dist)

    void Initialize(Transform& self) override;
    void OnEnable(Transform& self, Transform* target, Vector3 offset) override;
    void OnDisable(Transform& self, Transform* target, Vector3 offset) override;
    void Update(Transform& self, Transform* target, Vector3 offset, float z) override;
};

}  // namespace boleia

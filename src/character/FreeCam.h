// FreeCam: the photo mode's flying camera. Looks with the touch area, flies with the keyboard
// (through everything) or with the on-screen joystick (a sphere test slides it along walls and
// stops it in corners), zooms and rolls with buttons.
#pragma once

#include "character/OnFootInput.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"

namespace boleia {

class FreeCam : public Behaviour {
public:
    Ref<Camera> cam;
    Ref<Transform> pivotCam;
    float movementSpeed = 10;       // m/s
    float fastMovementSpeed = 100;  // m/s with Left Shift
    float freeLookSensitivity = 3;  // not used
    Ref<Joystick> joystick;
    Ref<TouchLookArea> TouchField;
    Vector2 LookAxis{0};
    float rotationX = 0, rotationY = 0, rotationZ = 0;  // degrees: pitch, yaw, roll
    float moveSpeed = 7.5f;                             // not used
    float lookSpeed = 2;
    float lookXLimit = 45;
    float zoomSpeed = 5;
    float minFov = 15, maxFov = 60;
    bool detectCollision = true;
    float distanceCheck = 0.5f;
    float radiousCheck = 0.2f;
    float smoothSpeed = 1;  // not used
    int cameraLayerMask = kDefaultLayers;
    float maxZRotation = 90;
    float rotationStep = 10;

    static constexpr int kDefaultLayers = ~(1 << 2);

    void IncreaseFov();
    void DecreaseFov();
    void RotateZPositive();
    void RotateZNegative();
    void ResetRotationZ();

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void FixedUpdate() override;
    // One physics step of joystick flying along the camera's own (x, 0, y) at `dt`.
    void FlyWithJoystick(Vector2 direction, float dt);

    BOLEIA_FIELDS(FreeCam, cam, pivotCam, movementSpeed, fastMovementSpeed, freeLookSensitivity,
                  joystick, TouchField, LookAxis, rotationX, rotationY, rotationZ, moveSpeed,
                  lookSpeed, lookXLimit, zoomSpeed, minFov, maxFov, detectCollision, distanceCheck,
                  radiousCheck, smoothSpeed, cameraLayerMask, maxZRotation, rotationStep)

private:
    void ApplyRotation();
};

}  // namespace boleia

// CameraMouseOrbit: the orbit view around the truck, driven by drags and pinches (or the
// mouse and its wheel on desktop), pulling back while a trailer is in tow and in before walls.
#pragma once

#include "controls/CameraMode.h"
#include "controls/Touchpad.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"

namespace boleia {

class CameraMouseOrbit : public CameraMode {
public:
    float distance = 10;  // requested distance from the target, m
    float minVerticalAngleInitial = -20, minVerticalAngle = -20;  // lowest pitch, degrees
    float maxVerticalAngle = 80;
    float horizontalSpeed = 5, verticalSpeed = 2.5f;  // drag sensitivities
    float orbitDamping = 4;                           // how fast the yaw follows the heading
    float minDistance = 5, maxDistance = 50;          // m
    float distanceSpeed = 10;                         // scroll-wheel zoom speed
    float distanceDamping = 4;
    float initialX = 0, initialY = 15;  // starting yaw offset and pitch, degrees
    float m_orbitX = 0, m_orbitY = 0;   // requested yaw offset and pitch
    float m_orbitDistance = 0;          // actual distance, m
    bool orbit = true;
    float wantedYawRotationAngle = 0;  // follows the truck's heading
    float orjYlimit = -20;
    float x = 0, y = 0;  // smoothed yaw offset and pitch
    Quaternion CurrentRotation = QuaternionIdentity();
    Ref<Touchpad> orbitArea;
    bool isEditor = false;
    float trailerMinDistance = 15;  // extra distance basis while a trailer is in tow, m
    bool isTrailerAttached = true;
    float _distance = 0;  // extra distance for the trailer, m
    Touch t;              // the last touch read
    Ref<Camera> m_camera;
    Ref<Transform> trailer;
    // Layers the camera may not pass through; the followed truck and its trailer never stop it.
    int collisionLayers = kDefaultRaycastLayers;
    float collisionRadius = 0.3f;  // m: the ball swept for the wall test, the camera's clearance
    float _horizontalSpeed = 5, _verticalSpeed = 2.5f;

    // Coupling: looks up the trailer (tagged "Trailer") and its camera distance.
    void SetTrailer();
    // What the hitch's CameraTruck does: no trailer in tow.
    void ClearTrailer() {
        trailer = nullptr;
        isTrailerAttached = false;
        _distance = 0;
    }

    void Initialize(Transform& self) override;
    void Update(Transform& self, Transform* target, Vector3 offset, float z) override;

    BOLEIA_RECORD(distance, minVerticalAngleInitial, minVerticalAngle, maxVerticalAngle,
                  horizontalSpeed, verticalSpeed, _horizontalSpeed, _verticalSpeed, orbitDamping,
                  minDistance, maxDistance, distanceSpeed, distanceDamping, initialX, initialY,
                  m_orbitX, m_orbitY, m_orbitDistance, orbit, wantedYawRotationAngle, orjYlimit, x,
                  y, CurrentRotation, orbitArea, isEditor, trailerMinDistance, isTrailerAttached,
                  _distance, t, m_camera, trailer, collisionLayers, collisionRadius)

private:
    void Orbit(Vector2 delta);
    bool Blocked(Transform* target, Vector3 from, Vector3 to, RaycastHit& hit) const;
    Ref<Transform> rig_;
};

}  // namespace boleia

// CameraAttachTo: the cab view, fixed to the truck's seat point with a limited look around.
#pragma once

#include <cstdint>

#include "controls/CameraMode.h"
#include "controls/Touchpad.h"

namespace boleia {

class CameraAttachTo : public CameraMode {
public:
    Ref<Transform> attachTarget;  // the truck's "CamInterna" point
    uint32_t occludedLayer = 0;   // layer mask hidden while in the cab
    bool isEditor = false;        // desktop input instead of touch
    Ref<Touchpad> orbitArea;
    float fov = 7;                     // written to the camera's focal length, mm
    float m_orbitX = 0, m_orbitY = 0;  // look angles, degrees (yaw, pitch)
    float zz = 0;                      // current roll, degrees
    float mx = 0;
    Ref<Camera> m_camera;
    uint32_t savedCullingMask = 0xffffffffu;
    bool enableWindowSideLook = true;
    float sideLookTriggerX = -55;  // look this far left (degrees) to lean to the window
    Vector3 sideLookOffset{-0.4f, 0, -0.2f};
    float sideLookYawExtra = -25;
    float sideLookLerpSpeed = 5;
    Vector3 currentOffset{0};
    float extraYaw = 0;
    double lastTapTime = 0;
    static constexpr double doubleTapTime = 0.3;  // s between taps that re-centre the view

    void ResetCamera() { m_orbitX = m_orbitY = 0; }

    BOLEIA_RECORD(attachTarget, occludedLayer, isEditor, orbitArea, fov, m_orbitX, m_orbitY, zz, mx,
                  m_camera, savedCullingMask, enableWindowSideLook, sideLookTriggerX,
                  sideLookOffset, sideLookYawExtra, sideLookLerpSpeed, currentOffset, extraYaw,
                  lastTapTime, doubleTapTime)

    void Initialize(Transform& self) override;
    void OnEnable(Transform& self, Transform* target, Vector3 offset) override;
    void OnDisable(Transform& self, Transform* target, Vector3 offset) override;
    void Update(Transform& self, Transform* target, Vector3 offset, float z) override;

private:
    bool TappedThisFrame() const;
};

}  // namespace boleia

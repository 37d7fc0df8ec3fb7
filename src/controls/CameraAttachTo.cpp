// CameraAttachTo: the cab view — look input, re-centring double tap, leaning to the window.
#include "controls/CameraAttachTo.h"

#include <algorithm>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"

namespace boleia {

// Must run before the first OnEnable, because OnEnable and OnDisable both build the camera's
// culling mask from the one saved here.
void CameraAttachTo::Initialize(Transform& self) {
    isEditor = !kMobileBuild;
    m_camera = CameraUnder(self);
    if (Camera* cam = m_camera.get()) savedCullingMask = cam->cullingMask;
}

void CameraAttachTo::OnEnable(Transform&, Transform*, Vector3) {
    // Clears the occluded layers from the saved mask rather than from the camera's current one, so
    // enabling twice gives the same result.
    if (Camera* cam = m_camera.get()) cam->cullingMask = savedCullingMask & ~occludedLayer;
}

void CameraAttachTo::OnDisable(Transform&, Transform*, Vector3) {
    if (Camera* cam = m_camera.get()) cam->cullingMask = savedCullingMask;
}

bool CameraAttachTo::TappedThisFrame() const {
    Input* in = Input::Get();
    Touchpad* pad = orbitArea.get();
    if (!in || !pad || !pad->pressing) return false;
    if (in->GetMouseButtonDown(0)) return true;
    // The mouse is already counted above: only real fingers make a touch tap.
    int fingers = 0;
    const Touch* only = nullptr;
    for (const Touch& t : in->touches())
        if (!t.fromMouse) {
            ++fingers;
            only = &t;
        }
    return fingers == 1 && only->phase == TouchPhase::Began;
}

void CameraAttachTo::Update(Transform& self, Transform* target, Vector3, float z) {
    Transform* anchor = attachTarget ? attachTarget.get() : target;
    if (!anchor) return;
    float dt = DeltaTime(self);
    double now = self.world().time().time;
    Input* in = Input::Get();
    Touchpad* pad = orbitArea.get();

    if (TappedThisFrame()) {
        // Taps at 1.00 s and 1.25 s are 0.25 s apart, under the 0.3 s limit, so the second
        // re-centres the view. The time is stored even then, so a quick third tap re-centres it
        // again.
        if (now - lastTapTime < doubleTapTime) ResetCamera();
        lastTapTime = now;
    }

    if (in && pad && pad->pressing) {
        if (isEditor && in->GetMouseButton(0)) {
            m_orbitX += GetInputForAxis("Mouse X") * 5;
            m_orbitY -= GetInputForAxis("Mouse Y") * 2.5f;
        } else if (!isEditor && in->touchCount() >= 1 &&
                   in->GetTouch(0)->phase == TouchPhase::Moved) {
            // The delta is already one frame's movement, so it is not scaled by dt: 100 units
            // sideways turn the view 32.5°.
            m_orbitX += in->GetTouch(0)->deltaPosition.x * 0.325f;
            m_orbitY -= in->GetTouch(0)->deltaPosition.y * 0.1625f;
        }
    }
    // Positive pitch looks down, so the view reaches 20° up and 15° down.
    m_orbitY = std::clamp(m_orbitY, -20.f, 15.f);
    m_orbitX = std::clamp(m_orbitX, -90.f, 90.f);

    bool side = enableWindowSideLook && m_orbitX <= sideLookTriggerX;
    Vector3 wantedOffset = side ? sideLookOffset : Vector3(0);
    float wantedYaw = side ? sideLookYawExtra : 0;
    // At 50 frames a second k is 0.02 * 5 = 0.1, a tenth of the remaining lean per frame; the
    // clamp keeps a long frame from overshooting.
    float k = std::clamp(dt * sideLookLerpSpeed, 0.f, 1.f);
    currentOffset += (wantedOffset - currentOffset) * k;
    extraYaw += (wantedYaw - extraYaw) * k;

    Vector3 a = anchor->eulerAngles();
    // The lean follows the anchor's axes, not the look angles, so turning the head does not swing
    // the offset around.
    self.SetPosition(anchor->position() + anchor->rotation() * currentOffset);
    self.SetRotation(EulerDegrees({a.x + m_orbitY, a.y + m_orbitX + extraYaw, a.z}));

    if (z != 0) {
        z = std::clamp(z, -10.f, 10.f);
        float s = std::clamp(dt * 15, 0.f, 1.f);
        // Smoothstep of s: at 60 frames a second s is 0.25 and the blend about 0.16.
        float smooth = 3 * s * s - 2 * s * s * s;
        zz = z * smooth + zz * (1 - smooth);
        Vector3 e = self.eulerAngles();
        self.SetRotation(EulerDegrees({e.x, e.y, zz}));
    }
    if (Camera* cam = m_camera.get()) cam->focalLength = fov;
}

}  // namespace boleia

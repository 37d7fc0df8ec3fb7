// CameraMouseOrbit: orbit input, trailer pull-back, heading follow and the wall test.
#include "controls/CameraMouseOrbit.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_trailer.h"

namespace boleia {

// Sets the requested and the smoothed angles to the same start, so the view does not swing in on
// the first frames. Drags read the underscored copies of the speeds, so later changes to
// horizontalSpeed or verticalSpeed have no effect until this runs again.
void CameraMouseOrbit::Initialize(Transform& self) {
    rig_ = &self;
    isEditor = !kMobileBuild;
    m_orbitX = x = initialX;
    m_orbitY = y = initialY;
    orjYlimit = minVerticalAngle;
    _horizontalSpeed = horizontalSpeed;
    _verticalSpeed = verticalSpeed;
    m_camera = CameraUnder(self);
}

void CameraMouseOrbit::SetTrailer() {
    World* world = rig_ ? &rig_->world() : World::Current();
    // With several trailers about (the depots' bays), the one in tow is the one to frame.
    GameObject* found = nullptr;
    if (world)
        for (GameObject* candidate : world->FindGameObjectsWithTag("Trailer")) {
            auto* towed = candidate->GetComponent<VehicleTrailer>();
            // The first tagged object is kept as a fallback, and an attached trailer replaces it
            // and ends the search.
            if (!found || (towed && towed->attached)) found = candidate;
            if (towed && towed->attached) break;
        }
    if (!found) {
        isTrailerAttached = false;
        _distance = 0;
        return;
    }
    trailer = &found->transform();
    isTrailerAttached = true;
    if (auto* t = found->GetComponent<VehicleTrailer>()) trailerMinDistance = t->minCameraDistance;
    // Starts at the value Update gives for a view in line with the trailer, where the reduction is
    // 20%: 15 - 3 = 12 m.
    _distance = trailerMinDistance - trailerMinDistance * 20 / 100;
}

// With the default speeds a unit of drag turns the view 5 * 0.065 = 0.325° sideways and 0.1625° in
// pitch. Only the requested angles change; Update clamps the pitch and eases x and y toward them.
void CameraMouseOrbit::Orbit(Vector2 delta) {
    m_orbitX += delta.x * _horizontalSpeed * 0.065f;
    m_orbitY -= delta.y * _verticalSpeed * 0.065f;
}

// Callers may read the hit only when this returns true, since a sweep that met just the truck or
// trailer also writes to it. On true, the distance is counted from the start of the whole line,
// not from the last sweep.
bool CameraMouseOrbit::Blocked(Transform* target, Vector3 from, Vector3 to, RaycastHit& hit) const {
    const Transform* truck = target->root();
    const Transform* towed = trailer ? trailer->root() : nullptr;
    Vector3 line = to - from;
    float length = glm::length(line);
    // A line this short has no usable direction, and dividing by its length could give invalid
    // numbers.
    if (length < 1e-4f) return false;
    Vector3 dir = line / length;
    // A ball of the camera's radius swept from the target: it stops short of a wall by that
    // radius, and catches the corners a thin line would slip past. The first hits may be the
    // truck's own bodywork: sweep on from just beyond each of them.
    float travelled = 0;
    for (int i = 0; i < 16; ++i) {
        Vector3 start = from + dir * travelled;
        if (!Physics::SphereCast(start, collisionRadius, dir, hit, length - travelled,
                                 collisionLayers, QueryTriggerInteraction::Ignore))
            return false;
        Transform* t = hit.transform();
        bool own = t && (t->IsChildOf(truck) || (towed && t->IsChildOf(towed)));
        // Each sweep reports its distance from its own start, so the total is summed here.
        travelled += hit.distance;
        if (!own) {
            hit.distance = travelled;
            hit.point = from + dir * travelled;  // where the ball's centre stops
            return true;
        }
        // Past the touched face: the ball goes wholly inside, whose faces it then leaves.
        travelled += 2 * collisionRadius + 0.05f;
        if (travelled >= length) return false;
    }
    return false;
}

void CameraMouseOrbit::Update(Transform& self, Transform* target, Vector3, float) {
    if (Camera* cam = m_camera.get()) cam->focalLength = 12;
    if (!target || !orbit) return;
    float dt = DeltaTime(self);
    Input* in = Input::Get();
    Touchpad* pad = orbitArea.get();
    bool pressed = pad && pad->pressing;

    if (in && isEditor) {
        if (in->GetMouseButton(0) && pressed) {
            m_orbitX += GetInputForAxis("Mouse X") * _horizontalSpeed;
            m_orbitY -= GetInputForAxis("Mouse Y") * _verticalSpeed;
        }
        distance -= GetInputForAxis("Mouse ScrollWheel") * distanceSpeed;
    }
    if (in && !isEditor) {
        const Touch* t0 = in->GetTouch(0);
        const Touch* t1 = in->GetTouch(1);
        if (in->touchCount() == 1) {
            t = *t0;
            if (pressed && t0->phase == TouchPhase::Moved) Orbit(t0->deltaPosition);
        } else if (in->touchCount() == 2) {
            t = *t1;
            bool a = pressed && t0->phase == TouchPhase::Moved;
            bool b = pressed && t1->phase == TouchPhase::Moved;
            // Two moving fingers pinch, while one moving finger of two still orbits. Fingers going
            // from 200 to 260 units apart change the distance by (200 - 260) * 0.1 = -6 m, so
            // spreading them zooms in.
            if (a && b) {
                Vector2 p0 = t0->position - t0->deltaPosition;
                Vector2 p1 = t1->position - t1->deltaPosition;
                float before = glm::length(p0 - p1);
                float now = glm::length(t0->position - t1->position);
                distance += (before - now) * 0.1f;
            } else if (b) {
                Orbit(t1->deltaPosition);
            } else if (a) {
                Orbit(t0->deltaPosition);
            }
        }
    }

    // Clamping the requests themselves keeps a drag past the limit from building up, so dragging
    // back responds at once.
    m_orbitY = std::clamp(m_orbitY, minVerticalAngle, maxVerticalAngle);
    distance = std::clamp(distance, minDistance, maxDistance);
    float follow = std::clamp(dt * 10, 0.f, 1.f);
    x += (m_orbitX - x) * follow;
    y += (m_orbitY - y) * follow;

    if (isTrailerAttached && trailer) {
        float a = self.localEulerAngles().y - trailer->localEulerAngles().y;
        // Folds the yaw difference into 0..180, whichever side the camera is on: -30 and 330 both
        // become 30.
        if (a > 360 || a < 0) a = std::fmod(std::abs(a), 360.f);
        if (a > 180) a = 360 - a;
        // The extra distance shrinks as the view turns away from the trailer's line. With a basis
        // of 15 m, 0° gives k = 20 and 12 m extra, 30° gives about 58 and 6.25 m, and from about
        // 51° on k is 100 and nothing is added.
        float k = std::clamp(a / 180 * 350, 20.f, 100.f);
        _distance = trailerMinDistance - trailerMinDistance * k / 100;
    }
    m_orbitDistance +=
        (distance + _distance - m_orbitDistance) * std::clamp(distanceDamping * 3 * dt, 0.f, 1.f);

    // Takes the short way round to the truck's heading: from 350° to 10° the raw -340 becomes +20.
    // The followed angle is never wrapped itself, so the remainder also removes whole turns it has
    // gathered.
    float d = std::fmod(YawDegrees(target->rotation()) - wantedYawRotationAngle, 360.f);
    if (d < 0) d += 360;
    if (d > 180) d -= 360;
    wantedYawRotationAngle += std::clamp(orbitDamping * dt, 0.f, 1.f) * d;

    CurrentRotation = EulerDegrees({y, x + wantedYawRotationAngle, 0});
    Vector3 from = target->position();
    // The 1.2 m rise is rotated along with the distance, so it tilts with the pitch.
    Vector3 wanted = from + CurrentRotation * Vector3(0, 1.2f, -m_orbitDistance);
    RaycastHit hit;
    if (Blocked(target, from, wanted, hit)) {
        // The position moves to the stop at once, as easing toward it would leave the camera
        // beyond the wall for some frames.
        self.SetPosition(hit.point);
        distance = std::clamp(hit.distance, minDistance, maxDistance);
        m_orbitDistance = _distance + distance;
    } else {
        self.SetPosition(wanted);
    }
    // Only the rotation is eased here; the position already uses the full CurrentRotation.
    self.SetRotation(glm::slerp(self.rotation(), CurrentRotation, std::clamp(dt * 7, 0.f, 1.f)));
}

}  // namespace boleia

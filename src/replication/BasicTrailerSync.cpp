// BasicTrailerSync: server-measured speed, wheel spin on every copy.
#include "replication/BasicTrailerSync.h"

#include <cmath>

namespace boleia {

// The server measures signed speed from the distance moved along the forward axis since the last
// frame, and every copy turns the synced value into wheel spin; seeding lastPos here keeps the
// first measurement from counting the distance from the origin.
void BasicTrailerSync::Start() {
    lastPos = transform().position();
}

void BasicTrailerSync::Update() {
    const float dt = time().deltaTime;
    if (IsServer() && IsSpawned() && dt > 0) {
        const Vector3 now = transform().position();
        syncedSpeed = glm::dot(now - lastPos, transform().forward()) / dt;
        lastPos = now;
    }
    const float speed = speed_.Accept(syncedSpeed.Value(), "syncedSpeed", gameObject().name);
    if (std::abs(wheelRadius) > 0.001f) {
        // With a radius of 0.45 one turn covers 2.83 m, so 10 m/s over 0.02 s adds about 25.5
        // degrees.
        wheelRotation += dt * speed / (wheelRadius * 2 * float(M_PI)) * 360.f;
        wheelRotation = std::fmod(wheelRotation, 360.f * 1000.f);
    }
    const Quaternion spin = glm::angleAxis(glm::radians(wheelRotation), Vector3(1, 0, 0));
    for (const Ref<Transform>& w : wheels)
        if (Transform* t = w.get()) t->localRotation = spin;
}

}  // namespace boleia

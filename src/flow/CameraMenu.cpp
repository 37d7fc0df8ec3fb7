// CameraMenu: one glide at a time; a new one starts from wherever the camera is.
#include "flow/CameraMenu.h"

#include <algorithm>

namespace boleia {

void CameraMenu::SetShiftByIndex(int index) {
    if (index < 0 || index >= int(lensShifts.size())) return;
    if (currentAnim) StopRoutine(currentAnim);
    currentAnim = StartRoutine(Glide(lensShifts[size_t(index)]));
}

Routine CameraMenu::Glide(Vector2 target) {
    Camera* camera = cameraMenu.get();
    if (!camera) co_return;
    Vector2 start = camera->lensShift;
    float t = 0;
    while (t < animationDuration) {
        t += time().deltaTime;
        float k = std::clamp(animationCurve.Evaluate(t / animationDuration), 0.f, 1.f);
        if (Camera* c = cameraMenu.get()) c->lensShift = start + (target - start) * k;
        co_await NextFrame{};
    }
    if (Camera* c = cameraMenu.get()) c->lensShift = target;
    currentAnim = {};
}

}  // namespace boleia

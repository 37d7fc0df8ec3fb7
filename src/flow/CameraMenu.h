// CameraMenu: glides the menu camera's lens shift between tab positions.
#pragma once

#include <vector>

#include "platform/anim/curve.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"

namespace boleia {

// Moves the camera's lens shift along a curve over animationDuration seconds. SetShiftByIndex
// ignores an index outside lensShifts; otherwise it stops the glide held in currentAnim before
// starting the next.
class CameraMenu : public Behaviour {
public:
    Ref<Camera> cameraMenu;
    std::vector<Vector2> lensShifts;
    float animationDuration = 0.5f;
    AnimationCurve animationCurve = AnimationCurve::EaseInOut(0, 0, 1, 1);
    RoutineHandle currentAnim;

    void SetShiftByIndex(int index);

    BOLEIA_FIELDS(CameraMenu, cameraMenu, lensShifts, animationDuration, animationCurve,
                  currentAnim)

private:
    Routine Glide(Vector2 target);
};

}  // namespace boleia

// Camera: what the renderer draws from. Holds the lens; the renderer reads it each frame.
#pragma once

#include <cstdint>

#include "platform/core/object.h"

namespace boleia {

class Camera : public Component {
public:
    float fieldOfView = 60;      // vertical, degrees
    float focalLength = 50;      // mm, for physical-lens set-ups
    Vector2 lensShift{0};        // off-centre projection, fraction of the frame
    float nearClipPlane = 0.3f;  // metres
    float farClipPlane = 1000;
    uint32_t cullingMask = 0xffffffffu;  // layers drawn
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    float depth = 0;  // higher draws later

    bool WantsFrameHooks() const override { return false; }
    BOLEIA_FIELDS(Camera, fieldOfView, focalLength, lensShift, nearClipPlane, farClipPlane,
                  cullingMask, backgroundColor, depth)
};

}  // namespace boleia

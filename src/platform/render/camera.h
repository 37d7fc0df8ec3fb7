// Camera: what the renderer draws from. Holds the lens; the renderer reads it each frame.
//
// Axes are the engine's: +Z forward, +Y up, +X right (left-handed). The field of view and the
// focal length describe one lens: whichever of the two was written last wins, the other is
// derived from it through sensorSize when the camera next renders (24 mm sensor height: 50 mm
// is about 27 degrees, 12 mm about 90).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/object.h"

namespace boleia {

class RenderTexture;

// What a camera draws first, before the scene; scripts and dumps read and set it as its number.
enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera : public Component {
public:
    float fieldOfView = 60;      // vertical, degrees
    float focalLength = 50;      // mm, for physical-lens set-ups
    Vector2 sensorSize{36, 24};  // mm; only the height links focal length and field of view
    Vector2 lensShift{0};        // off-centre projection, fraction of the frame
    float nearClipPlane = 0.3f;  // metres
    float farClipPlane = 1000;
    uint32_t cullingMask = 0xffffffffu;  // layers drawn
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    float depth = 0;  // higher draws later
    // Off-screen target (mirrors, photos); null draws to the screen. Shared with the materials
    // that show it.
    std::shared_ptr<RenderTexture> targetTexture;
    bool allowHDR = true;   // post-processing needs it; off for cheap views (mirrors)
    bool allowMSAA = true;  // multisampling when the quality level has it
    // true: drawn under a fixed clear-noon light (a high white sun, the default ambient, no
    // shadows), whatever the sky's hour: maps read the same at midnight as at noon.
    bool fixedDaylight = false;

    // Renders this camera now, once, whether it is enabled or not (the renderer skips a
    // disabled camera in the frame but a hand render still draws). Does nothing headless.
    void Render();

    // Brings fieldOfView and focalLength into agreement (see the top of this file).
    void SyncLens();

    bool WantsFrameHooks() const override { return false; }
    BOLEIA_FIELDS(Camera, fieldOfView, focalLength, sensorSize, lensShift, nearClipPlane,
                  farClipPlane, cullingMask, clearFlags, backgroundColor, depth, allowHDR,
                  allowMSAA, fixedDaylight)

private:
    float seenFieldOfView_ = 60;
    float seenFocalLength_ = 50;
};

}  // namespace boleia

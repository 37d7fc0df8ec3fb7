// Renderer3D: draws the world's cameras with OpenGL each frame, before the UI draws over it.
//
// Per frame (Render): cameras with a target texture first, then the screen cameras by depth
// into one off-screen scene target of window size x render scale (multisampled on the top
// quality level), which is then drawn to the window with bloom, tone mapping and vignette
// while a PostProcessVolume is on. The directional shadow map follows the camera out to the
// shadow distance (0: no shadows). Read every frame from RenderSettings: render scale, shadow
// distance, quality level (0: 512 px shadows, one tap; 1: 1024 px, four taps; 2: 2048 px, four
// taps, 4x MSAA), target frame rate (frames are paced to it when above 0) and vsync.
//
// Without a window (headless) the system is never added; components keep their values and
// nothing is drawn. Objects are culled by layer (camera culling mask) and by frustum; repeated
// (mesh, material) pairs share one instanced draw call when instancing is on for the camera.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/core/world.h"
#include "platform/render/camera.h"

namespace boleia {

namespace render {
class Window;
}

// What the last frame cost: the 3D passes of every camera, shadow maps included.
struct RenderStats {
    int drawCalls = 0;
    int64_t triangles = 0;
    int instancedBatches = 0;  // draw calls that drew more than one object
    int visibleRenderers = 0;  // after layer and frustum culling, summed over cameras
    int culledRenderers = 0;   // dropped by the frustum (layer-hidden ones not counted)
    int shadowCasters = 0;
    int cameras = 0;
};

class Renderer3D : public WorldSystem {
public:
    // Adds the renderer to the world (and RenderSettings when missing). `window` must outlive
    // the world; null gives a renderer that draws nothing.
    static Renderer3D* Attach(World& world, render::Window* window);

    explicit Renderer3D(render::Window* window);
    ~Renderer3D() override;

    bool instancing = true;  // off: every object is its own draw call (for measuring)

    const RenderStats& stats() const { return lastStats_; }  // the last finished frame
    // The size the screen cameras were drawn at last frame (window x render scale).
    int internalWidth() const { return internalWidth_; }
    int internalHeight() const { return internalHeight_; }
    // Whether the last frame's screen cameras covered the whole window, so that what draws
    // over it (the UI) must not clear it first.
    bool drewScreen() const { return drewScreen_; }

    // Draws one camera now into its target texture, or straight to the window without one.
    // Camera::Render calls this; it counts into the next frame's stats.
    void RenderCameraNow(World& world, Camera& camera);

    void Render(World& world) override;
    int renderOrder() const override { return -100; }

    struct Impl;

private:
    void Pace(int targetFrameRate);

    render::Window* window_;
    std::unique_ptr<Impl> impl_;
    RenderStats lastStats_;
    int internalWidth_ = 0, internalHeight_ = 0;
    bool drewScreen_ = false;
    bool lastVsync_ = true;
    bool vsyncApplied_ = false;
    std::chrono::steady_clock::time_point lastFrame_{};
};

// [SECTION] Camera maths (engine axes: +Z forward, left-handed)
// World to GL eye space (the camera looks down -Z there), so GL's clip conventions apply.
Matrix4 CameraWorldToView(const Camera& camera);
// Perspective with the camera's field of view, clip planes and lens shift.
Matrix4 CameraProjection(const Camera& camera, float aspect);

}  // namespace boleia

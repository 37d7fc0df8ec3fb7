// Renderer3D: the frame's camera order, render settings, the screen path and GL set-up.
#include "platform/render/renderer3d.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "platform/core/log.h"
#include "platform/render/gpu_instancing.h"
#include "platform/render/render_texture.h"
#include "platform/render/renderer3d_impl.h"
#include "platform/render/window.h"

namespace boleia {

using namespace render3d;
namespace gl = render::gl;

// [SECTION] GL resources
Renderer3D::Impl::~Impl() {
    Release();
}

// Cheap to call every frame, as it returns at once when the resources match the current context. A
// failed build is remembered in `failed`, so later calls return false without compiling again and
// leave *error untouched, which lets callers log the reason once.
bool Renderer3D::Impl::Init(std::string* error) {
    if (ready && context == gl::ContextGeneration()) return true;
    // This comes before the `failed` test so that a new context gets a fresh try.
    if (context != gl::ContextGeneration()) {
        *this = Impl{};  // the old context took its names with it
    }
    if (failed) return false;
    context = gl::ContextGeneration();
    if (!programs.Build(error)) {
        failed = true;
        return false;
    }
    // One opaque white texel: sampling it gives 1 in every channel, so multiplying by it leaves a
    // colour unchanged.
    const uint8_t whitePixel[4] = {255, 255, 255, 255};
    gl::api.GenTextures(1, &white);
    gl::api.BindTexture(GL_TEXTURE_2D, white);
    gl::api.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, whitePixel);
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl::api.BindTexture(GL_TEXTURE_2D, 0);
    // A core profile context refuses to draw without a bound vertex array, even when the shader
    // reads no attributes.
    gl::api.GenVertexArrays(1, &emptyVao);
    gl::api.GenBuffers(1, &instanceVbo);
    // The shadow sampler always has a depth texture behind it, shadows on or off.
    EnsureShadowMap(512);
    ready = true;
    return true;
}

// Does nothing once the context has changed, since the names died with it. Afterwards context is
// 0, so the next Init builds everything again.
void Renderer3D::Impl::Release() {
    if (context == 0 || context != gl::ContextGeneration()) return;
    programs.Release();
    ReleaseTargets();
    if (white) gl::api.DeleteTextures(1, &white);
    if (emptyVao) gl::api.DeleteVertexArrays(1, &emptyVao);
    if (instanceVbo) gl::api.DeleteBuffers(1, &instanceVbo);
    if (shadowFbo) gl::api.DeleteFramebuffers(1, &shadowFbo);
    if (shadowTexture) gl::api.DeleteTextures(1, &shadowTexture);
    white = emptyVao = instanceVbo = shadowFbo = shadowTexture = 0;
    ready = false;
    context = 0;
}

// [SECTION] System
Renderer3D* Renderer3D::Attach(World& world, render::Window* window) {
    RenderSettings::Of(world);  // added here, never from inside the frame's system loop
    return world.AddSystem(std::make_unique<Renderer3D>(window));
}

Renderer3D::Renderer3D(render::Window* window) : window_(window), impl_(std::make_unique<Impl>()) {}

// Defined here because unique_ptr needs the complete Impl to destroy it, and the header only
// declares that type.
Renderer3D::~Renderer3D() = default;

namespace {

// A world without RenderSettings keeps the defaults of FrameSettings.
FrameSettings ReadSettings(World& world, bool instancing) {
    FrameSettings s;
    s.instancing = instancing;
    if (auto* rs = world.GetSystem<RenderSettings>()) {
        s.shadowDistance = rs->effectiveShadowDistance();
        s.quality = std::clamp(rs->qualityLevel, 0, 2);
    }
    return s;
}

// Volumes are not blended: the first enabled one found supplies all the values, and null means no
// post-processing.
const PostProcessVolume* ActiveVolume(World& world) {
    for (PostProcessVolume* v : world.FindObjectsOfType<PostProcessVolume>())
        if (v->enabled()) return v;
    return nullptr;
}

// Whether `camera` batches repeated props (see gpu_instancing.h).
bool InstancingFor(World& world, const Camera& camera, bool on) {
    if (!on) return false;
    // The first enabled manager decides, and only its renderCamera batches; if that is unset, no
    // camera does. With no enabled manager every camera batches.
    for (GpuInstancingManager* m : world.FindObjectsOfType<GpuInstancingManager>())
        if (m->enabled()) return m->renderCamera.get() == &camera;
    return true;
}

}  // namespace

// Sleeps until one period after the previous frame's time, about 16.7 ms at a target of 60. A
// target of 0 or less never sleeps, but the time is still recorded.
void Renderer3D::Pace(int targetFrameRate) {
    auto now = std::chrono::steady_clock::now();
    // A zero time point marks the first frame, which has nothing to wait for.
    if (targetFrameRate > 0 && lastFrame_.time_since_epoch().count() != 0) {
        auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(1.0 / targetFrameRate));
        if (now < lastFrame_ + period) {
            std::this_thread::sleep_until(lastFrame_ + period);
            // The planned time is stored, not the actual wake-up, so oversleeping does not add up:
            // at 50 fps a wake-up at 21 ms still leaves the next frame due at 40 ms. A frame that
            // is already late counts from now, so no burst of short frames follows.
            now = lastFrame_ + period;
        }
    }
    lastFrame_ = now;
}

void Renderer3D::Render(World& world) {
    auto* rs = world.GetSystem<RenderSettings>();
    // Every way out of Render goes through here. The counters gathered in impl_ are published and
    // reset, so draws made between frames count towards the next one.
    auto finish = [&](bool drewScreen) {
        drewScreen_ = drewScreen;
        lastStats_ = impl_->stats;
        impl_->stats = {};
    };
    if (!window_ || gl::ContextGeneration() == 0) return finish(false);
    if (rs) {
        // vsyncApplied_ forces the first call even when the setting equals the initial lastVsync_,
        // as the window's own state is not known yet.
        if (!vsyncApplied_ || rs->vsync != lastVsync_) {
            window_->SetVsync(rs->vsync);
            lastVsync_ = rs->vsync;
            vsyncApplied_ = true;
        }
        Pace(rs->targetFrameRate);
    }
    std::string error;
    if (!impl_->Init(&error)) {
        // The error is empty when Init had already given up earlier, which keeps the log from
        // repeating every frame.
        if (!error.empty()) Log::Error("[RENDER] the 3D renderer cannot start: " + error);
        return finish(false);
    }

    std::vector<Camera*> cameras;
    for (Camera* c : world.FindObjectsOfType<Camera>())
        if (c->enabled()) cameras.push_back(c);
    // Lower depths draw first. A stable sort keeps cameras of equal depth in the order they were
    // found, so their overlap does not depend on the sort.
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    const FrameSettings base = ReadSettings(world, instancing);
    // Done once, ahead of the first DrawCamera, for all the cameras of this frame.
    impl_->Gather(world);

    // Off-screen cameras first, so what they saw is ready for the screen's materials.
    bool anyScreen = false;
    for (Camera* c : cameras) {
        if (!c->targetTexture) {
            anyScreen = true;
            continue;
        }
        // Returns at once when the target already exists. A failure skips this camera only.
        if (!c->targetTexture->Create(&error)) {
            Log::Error("[RENDER] camera '" + c->gameObject().name + "': " + error);
            continue;
        }
        FrameSettings s = base;
        s.instancing = InstancingFor(world, *c, instancing);
        DrawTarget t{c->targetTexture->framebuffer(), c->targetTexture->width(),
                     c->targetTexture->height(), c->targetTexture->depth() > 0,
                     c->targetTexture.get()};
        impl_->DrawCamera(*c, t, s);
    }
    if (!anyScreen) {
        impl_->ResetState();
        internalWidth_ = internalHeight_ = 0;
        return finish(false);
    }

    const int width = window_->Width(), height = window_->Height();
    float scale = rs ? rs->effectiveRenderScale() : 1.f;
    GLint maxSide = 0;
    gl::api.GetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSide);
    maxSide = std::min<GLint>(maxSide, render::kMaxImageSide);
    // Each side is rounded and clamped by itself: 1280 x 720 at 0.6 gives 768 x 432. The lower
    // bound of 1 avoids an empty target when the window has no area, and the upper one respects
    // both the driver and the image size limit.
    internalWidth_ = std::clamp(int(std::lround(width * scale)), 1, int(maxSide));
    internalHeight_ = std::clamp(int(std::lround(height * scale)), 1, int(maxSide));

    const PostProcessVolume* volume =
        rs && !rs->preset().postProcessing ? nullptr : ActiveVolume(world);
    // HDR needs an active volume and a first screen camera that allows it.
    bool hdr = volume != nullptr;
    int samples = base.quality >= 2 ? 4 : 0;
    for (Camera* c : cameras)
        if (!c->targetTexture) {
            hdr = hdr && c->allowHDR;
            if (!c->allowMSAA) samples = 0;
            break;  // the lowest-depth screen camera decides HDR and MSAA for all of them
        }
    if (!impl_->EnsureSceneTarget(internalWidth_, internalHeight_, hdr, samples)) {
        impl_->ResetState();
        return finish(false);
    }
    // With multisampling on, the cameras draw into the multisampled framebuffer instead of the
    // plain one.
    GLuint drawFbo = impl_->sceneSamples > 0 ? impl_->scene.msaaFbo : impl_->scene.fbo;
    gl::api.BindFramebuffer(GL_FRAMEBUFFER, drawFbo);
    gl::api.Viewport(0, 0, internalWidth_, internalHeight_);
    gl::api.ClearColor(0, 0, 0, 1);
    // glClear obeys the write masks, so a mask left off by earlier drawing would keep old colour
    // or depth in the target.
    gl::api.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl::api.DepthMask(GL_TRUE);
    gl::api.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The sorted order still holds here, so cameras of higher depth draw over lower ones in the
    // same target.
    for (Camera* c : cameras) {
        if (c->targetTexture) continue;
        FrameSettings s = base;
        s.instancing = InstancingFor(world, *c, instancing);
        impl_->DrawCamera(*c, {drawFbo, internalWidth_, internalHeight_, true, nullptr}, s);
    }
    // Takes the window's size, not the internal one, because the upscale happens in this step.
    impl_->Present(width, height, volume);
    impl_->ResetState();
    finish(true);
}

// Does its own Init and Gather, so it does not rely on Render having run this frame. It neither
// paces nor publishes stats; the counts stay in impl_ until the next Render.
void Renderer3D::RenderCameraNow(World& world, Camera& camera) {
    if (!window_ || gl::ContextGeneration() == 0) return;
    std::string error;
    if (!impl_->Init(&error)) {
        if (!error.empty()) Log::Error("[RENDER] the 3D renderer cannot start: " + error);
        return;
    }
    FrameSettings s = ReadSettings(world, InstancingFor(world, camera, instancing));
    impl_->Gather(world);
    // Framebuffer 0 is the window itself. This path bypasses the scene target and Present, so
    // render scale, bloom and tone mapping do not apply.
    DrawTarget t{0, window_->Width(), window_->Height(), true, nullptr};
    if (RenderTexture* rt = camera.targetTexture.get()) {
        if (!rt->Create(&error)) {
            Log::Error("[RENDER] camera '" + camera.gameObject().name + "': " + error);
            return;
        }
        t = {rt->framebuffer(), rt->width(), rt->height(), rt->depth() > 0, rt};
    }
    impl_->DrawCamera(camera, t, s);
    impl_->ResetState();
}

}  // namespace boleia

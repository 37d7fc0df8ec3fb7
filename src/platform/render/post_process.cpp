// Post-processing: the scene target (HDR, multisampled), bloom, and the final draw to the
// window with upscaling, tone mapping and vignette.
#include <algorithm>

#include "platform/core/log.h"
#include "platform/render/renderer3d_impl.h"

namespace boleia {

using namespace render3d;
namespace gl = render::gl;

namespace {

// A colour texture of the given format; GL_LINEAR so upscaling is smooth.
GLuint MakeColorTexture(int width, int height, bool hdr) {
    GLuint id = 0;
    gl::api.GenTextures(1, &id);
    gl::api.BindTexture(GL_TEXTURE_2D, id);
    // Half floats keep colours above 1 for the bloom threshold and the tone curve; RGBA8 clips
    // them to 0..1.
    if (hdr)
        gl::api.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, width, height, 0, GL_RGBA, GL_HALF_FLOAT,
                           nullptr);
    else
        gl::api.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                           nullptr);
    // Only level 0 exists, and the default minification filter expects mipmaps, which would leave
    // the texture incomplete.
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Blur taps beyond the border repeat the edge texel instead of wrapping to the opposite side.
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::api.BindTexture(GL_TEXTURE_2D, 0);
    return id;
}

// Copes with a half-built target, since names still at 0 are skipped; the reset at the end makes a
// second call do nothing.
void DeleteTarget(SceneTarget& t) {
    if (t.fbo) gl::api.DeleteFramebuffers(1, &t.fbo);
    if (t.color) gl::api.DeleteTextures(1, &t.color);
    if (t.depth) gl::api.DeleteRenderbuffers(1, &t.depth);
    if (t.msaaFbo) gl::api.DeleteFramebuffers(1, &t.msaaFbo);
    if (t.msaaColor) gl::api.DeleteRenderbuffers(1, &t.msaaColor);
    if (t.msaaDepth) gl::api.DeleteRenderbuffers(1, &t.msaaDepth);
    t = SceneTarget{};
}

// Judges whichever framebuffer is bound at the moment, so it has to run before the binding
// changes.
bool Complete() {
    return gl::api.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Builds the target; false when the driver refuses this combination.
bool BuildTarget(SceneTarget& t, int width, int height, bool hdr, int samples) {
    // On failure the objects made so far stay in `t`, and the caller frees them with DeleteTarget.
    t.width = width, t.height = height, t.hdr = hdr, t.samples = samples;
    t.color = MakeColorTexture(width, height, hdr);
    gl::api.GenFramebuffers(1, &t.fbo);
    gl::api.BindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    gl::api.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    // Without multisampling the scene is drawn straight into this framebuffer, so it needs depth.
    // Otherwise it only receives the resolved colour, and depth belongs to the multisampled one.
    if (samples == 0) {
        gl::api.GenRenderbuffers(1, &t.depth);
        gl::api.BindRenderbuffer(GL_RENDERBUFFER, t.depth);
        gl::api.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        gl::api.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                        t.depth);
    }
    bool ok = Complete();
    if (ok && samples > 0) {
        gl::api.GenFramebuffers(1, &t.msaaFbo);
        gl::api.BindFramebuffer(GL_FRAMEBUFFER, t.msaaFbo);
        gl::api.GenRenderbuffers(1, &t.msaaColor);
        gl::api.BindRenderbuffer(GL_RENDERBUFFER, t.msaaColor);
        gl::api.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples,
                                               hdr ? GL_RGBA16F : GL_RGBA8, width, height);
        gl::api.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                        t.msaaColor);
        gl::api.GenRenderbuffers(1, &t.msaaDepth);
        gl::api.BindRenderbuffer(GL_RENDERBUFFER, t.msaaDepth);
        // Colour and depth must have the same sample count, or the framebuffer is incomplete.
        gl::api.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24,
                                               width, height);
        gl::api.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                        t.msaaDepth);
        ok = Complete();
    }
    gl::api.BindRenderbuffer(GL_RENDERBUFFER, 0);
    gl::api.BindFramebuffer(GL_FRAMEBUFFER, 0);
    // Refused storage leaves errors queued; draining them keeps later checks from blaming
    // unrelated calls. The result rests on the completeness checks alone.
    while (gl::api.GetError() != GL_NO_ERROR) {
    }
    return ok;
}

}  // namespace

// Keeps the present target when its stored size, HDR flag and sample count equal the arguments.
// Otherwise it works through a list of combinations and takes the first one the driver accepts;
// false means none was.
bool Renderer3D::Impl::EnsureSceneTarget(int width, int height, bool hdr, int samples) {
    if (scene.fbo && scene.width == width && scene.height == height && scene.hdr == hdr &&
        scene.samples == samples)
        return true;
    GLint maxSamples = 0;
    gl::api.GetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    samples = std::min(samples, int(maxSamples));
    // Try what was asked, then drop HDR (GLES 3.0 without float targets), then multisampling.
    const bool tries[][2] = {{hdr, samples > 0}, {false, samples > 0}, {false, false}};
    // Asked for HDR with 4 samples, this tries HDR 4x, then 8-bit 4x, then 8-bit without
    // multisampling.
    for (auto& t : tries) {
        // Frees the old target on the first round and the remains of the refused attempt on later
        // ones.
        DeleteTarget(scene);
        if (BuildTarget(scene, width, height, t[0], t[1] ? samples : 0)) {
            scene.hdr = t[0];
            scene.samples = t[1] ? samples : 0;
            // What was asked stays the key, so a refused format is not retried every frame.
            if (scene.hdr != hdr || scene.samples != samples)
                Log::Info("[RENDER] scene target: " + std::string(scene.hdr ? "HDR" : "8-bit") +
                          ", " + std::to_string(scene.samples) + "x MSAA (asked " +
                          (hdr ? "HDR" : "8-bit") + ", " + std::to_string(samples) + "x)");
            scene.hdr = hdr;
            scene.samples = samples;
            scene.width = width, scene.height = height;
            // These two hold what was really built, while `scene` holds the request. Present must
            // go by these, for example to know whether there is a multisampled framebuffer to
            // resolve.
            sceneFormatHdr = t[0];
            sceneSamples = t[1] ? samples : 0;
            return true;
        }
    }
    // Leaves `scene.fbo` at 0, so the next call cannot take the early return and tries again.
    DeleteTarget(scene);
    Log::Error("[RENDER] no off-screen scene target of " + std::to_string(width) + "x" +
               std::to_string(height) + " could be made");
    return false;
}

// Resolves the samples, builds the bloom texture at quarter size, then combines both into the
// window. It expects a target made by EnsureSceneTarget. Depth test, culling and blending are
// still off on return, so later drawing has to set what it needs.
void Renderer3D::Impl::Present(int width, int height, const PostProcessVolume* volume) {
    if (sceneSamples > 0) {
        gl::api.BindFramebuffer(GL_READ_FRAMEBUFFER, scene.msaaFbo);
        gl::api.BindFramebuffer(GL_DRAW_FRAMEBUFFER, scene.fbo);
        // Blitting from a multisampled source averages the samples; it cannot scale at the same
        // time, so both rectangles are equal and resizing is left to the final draw.
        gl::api.BlitFramebuffer(0, 0, scene.width, scene.height, 0, 0, scene.width, scene.height,
                                GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl::api.BindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    gl::api.Disable(GL_DEPTH_TEST);
    gl::api.Disable(GL_CULL_FACE);
    gl::api.Disable(GL_BLEND);
    gl::api.DepthMask(GL_FALSE);

    // No volume or a negative value means no bloom, and the passes below are skipped.
    float bloomIntensity = volume ? std::max(0.f, volume->bloom) : 0.f;
    if (bloomIntensity > 0) {
        // A 1920x1080 scene gives 480x270; the minimum of 1 keeps tiny windows from asking for an
        // empty texture.
        int bw = std::max(1, scene.width / 4), bh = std::max(1, scene.height / 4);
        // The pair is kept between frames and rebuilt only when the size or the real scene format
        // changes.
        if (!bloomFbo[0] || bw != bloomWidth || bh != bloomHeight || bloomHdr != sceneFormatHdr) {
            for (int i = 0; i < 2; ++i) {
                if (bloomFbo[i]) gl::api.DeleteFramebuffers(1, &bloomFbo[i]);
                if (bloomTexture[i]) gl::api.DeleteTextures(1, &bloomTexture[i]);
                bloomTexture[i] = MakeColorTexture(bw, bh, sceneFormatHdr);
                gl::api.GenFramebuffers(1, &bloomFbo[i]);
                gl::api.BindFramebuffer(GL_FRAMEBUFFER, bloomFbo[i]);
                gl::api.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                             bloomTexture[i], 0);
            }
            bloomWidth = bw, bloomHeight = bh, bloomHdr = sceneFormatHdr;
        }
        gl::api.Viewport(0, 0, bw, bh);
        gl::api.ActiveTexture(GL_TEXTURE0);
        // Bright parts, then two rounds of a horizontal and a vertical blur.
        gl::api.BindFramebuffer(GL_FRAMEBUFFER, bloomFbo[0]);
        gl::api.UseProgram(programs.bright.id);
        gl::api.Uniform1i(programs.bright.Loc("uSource"), 0);
        // An 8-bit scene cannot exceed 1, so a threshold of 1 would keep nothing there.
        gl::api.Uniform1f(programs.bright.Loc("uThreshold"), sceneFormatHdr ? 1.0f : 0.85f);
        gl::api.BindTexture(GL_TEXTURE_2D, scene.color);
        DrawFullscreen();
        gl::api.UseProgram(programs.blur.id);
        gl::api.Uniform1i(programs.blur.Loc("uSource"), 0);
        for (int round = 0; round < 2; ++round)
            for (int pass = 0; pass < 2; ++pass) {
                // Pass 0 reads texture 0 and writes 1, pass 1 reads 1 and writes 0. No pass
                // samples the texture it draws to, and the result ends in texture 0, which the
                // composite reads.
                gl::api.BindFramebuffer(GL_FRAMEBUFFER, bloomFbo[1 - pass]);
                gl::api.BindTexture(GL_TEXTURE_2D, bloomTexture[pass]);
                // The second round steps two texels instead of one, widening the glow without more
                // taps: at 480 wide, 1/480 and then 2/480.
                gl::api.Uniform2f(programs.blur.Loc("uStep"),
                                  pass == 0 ? float(round + 1) / float(bw) : 0.f,
                                  pass == 1 ? float(round + 1) / float(bh) : 0.f);
                DrawFullscreen();
            }
        // One bright pass and four blur passes.
        stats.drawCalls += 5;
    }

    gl::api.BindFramebuffer(GL_FRAMEBUFFER, 0);
    // The viewport is now the window's size, so linear filtering stretches the scene texture to
    // fit.
    gl::api.Viewport(0, 0, width, height);
    gl::api.UseProgram(programs.composite.id);
    gl::api.Uniform1i(programs.composite.Loc("uScene"), 0);
    gl::api.Uniform1i(programs.composite.Loc("uBloom"), 1);
    gl::api.Uniform1f(programs.composite.Loc("uBloomIntensity"), bloomIntensity);
    gl::api.Uniform1f(programs.composite.Loc("uVignette"),
                      volume ? std::clamp(volume->vignette, 0.f, 1.f) : 0.f);
    gl::api.Uniform1f(programs.composite.Loc("uToneMap"),
                      volume && volume->toneMapping ? 1.f : 0.f);
    gl::api.ActiveTexture(GL_TEXTURE1);
    // Without bloom the shader skips this sampler and the bloom texture may not exist, so `white`
    // fills the unit.
    gl::api.BindTexture(GL_TEXTURE_2D, bloomIntensity > 0 ? bloomTexture[0] : white);
    gl::api.ActiveTexture(GL_TEXTURE0);
    gl::api.BindTexture(GL_TEXTURE_2D, scene.color);
    DrawFullscreen();
    ++stats.drawCalls;
    // Depth clears obey this mask too; left off, the next clear of the depth buffer would have no
    // effect.
    gl::api.DepthMask(GL_TRUE);
}

// Zeroing the names makes Present rebuild the bloom pair when it next needs it. Deleting needs the
// GL context to be current still.
void Renderer3D::Impl::ReleaseTargets() {
    DeleteTarget(scene);
    for (int i = 0; i < 2; ++i) {
        if (bloomFbo[i]) gl::api.DeleteFramebuffers(1, &bloomFbo[i]);
        if (bloomTexture[i]) gl::api.DeleteTextures(1, &bloomTexture[i]);
        bloomFbo[i] = bloomTexture[i] = 0;
    }
}

}  // namespace boleia

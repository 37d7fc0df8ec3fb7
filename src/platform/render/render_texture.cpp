// RenderTexture: framebuffer, colour texture and depth buffer, made lazily, read back on ask.
#include "platform/render/render_texture.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/gl.h"

namespace boleia {

// Sizes and depth bits are normalised here once, so Create can use them unchecked: a depth of 8
// becomes 16, while 17 and 32 both become 24.
RenderTexture::RenderTexture(int width, int height, int depthBits, RenderTextureFormat format)
    : width_(std::clamp(width, 1, render::kMaxImageSide)),
      height_(std::clamp(height, 1, render::kMaxImageSide)),
      depthBits_(depthBits <= 0    ? 0
                 : depthBits <= 16 ? 16
                                   : 24),
      format_(format) {
    if (width != width_ || height != height_)
        Log::Warning("[RENDER] render texture size " + std::to_string(width) + "x" +
                     std::to_string(height) + " clamped to " + std::to_string(width_) + "x" +
                     std::to_string(height_));
}

RenderTexture::~RenderTexture() {
    Release();
}

bool RenderTexture::IsCreated() const {
    // GL names mean something only in the context that made them. Comparing generations makes a
    // texture from a lost context count as not created, and 0 stands for no context at all.
    return fbo_ != 0 && context_ == render::gl::ContextGeneration() && context_ != 0;
}

bool RenderTexture::Create(std::string* error) {
    namespace gl = render::gl;
    if (IsCreated()) return true;
    if (gl::ContextGeneration() == 0) {
        if (error) *error = "render texture: no GL context (open the window first)";
        return false;
    }
    // The old names are dropped without deleting them, since the same numbers may now belong to
    // other objects in the new context.
    if (context_ != gl::ContextGeneration()) fbo_ = color_ = depthBuffer_ = 0;  // context gone
    context_ = gl::ContextGeneration();
    // Remembered so that the caller's framebuffer is bound again on success and on failure alike.
    GLint previous = 0;
    gl::api.GetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);

    // Builds the whole set of objects with one colour format. A failed attempt cleans up after
    // itself, so the next one starts from zeroed names.
    auto attempt = [&](bool sixteenBit) {
        gl::api.GenTextures(1, &color_);
        gl::api.BindTexture(GL_TEXTURE_2D, color_);
        // The null data pointer only reserves storage; the pixels are undefined until something is
        // drawn.
        if (sixteenBit)
            gl::api.TexImage2D(GL_TEXTURE_2D, 0, GL_RGB565, width_, height_, 0, GL_RGB,
                               GL_UNSIGNED_SHORT_5_6_5, nullptr);
        else
            gl::api.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA,
                               GL_UNSIGNED_BYTE, nullptr);
        // GL's default minifying filter expects mipmaps. This texture has one level and would be
        // incomplete, so both filters are set explicitly.
        GLint filter = bilinear ? GL_LINEAR : GL_NEAREST;
        gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        // Without clamping, linear filtering at the border would blend in pixels from the opposite
        // edge.
        gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl::api.BindTexture(GL_TEXTURE_2D, 0);
        gl::api.GenFramebuffers(1, &fbo_);
        gl::api.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
        gl::api.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_,
                                     0);
        // With 0 depth bits the framebuffer gets no depth attachment and depthBuffer_ stays 0,
        // which Release skips.
        if (depthBits_ > 0) {
            gl::api.GenRenderbuffers(1, &depthBuffer_);
            gl::api.BindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
            gl::api.RenderbufferStorage(
                GL_RENDERBUFFER, depthBits_ == 16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24,
                width_, height_);
            gl::api.BindRenderbuffer(GL_RENDERBUFFER, 0);
            gl::api.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                            depthBuffer_);
        }
        bool complete = gl::api.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (!complete) {
            // The previous framebuffer is bound first, so Release does not delete the one in use.
            gl::api.BindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
            Release();
            // Release has zeroed context_. It is set again so that objects from a second attempt
            // are recognised by IsCreated and can be deleted later. If that attempt fails too,
            // fbo_ is 0 and IsCreated stays false.
            context_ = gl::ContextGeneration();
        }
        return complete;
    };

    bool ok = attempt(format_ == RenderTextureFormat::RGB565);
    if (!ok && format_ == RenderTextureFormat::RGB565) {
        // Desktop drivers without the ES-compatible format: same picture, twice the memory.
        Log::Warning("[RENDER] 16-bit colour target refused by the driver, using 32-bit");
        ok = attempt(false);
    }
    gl::api.BindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    if (!ok) {
        if (error)
            *error = "render texture: the driver refused a " + std::to_string(width_) + "x" +
                     std::to_string(height_) + " target";
        return false;
    }
    return true;
}

// Deletes only in the context that made the objects; otherwise the names are just forgotten.
// Everything ends at zero, so a repeated call does nothing and Create starts afresh.
void RenderTexture::Release() {
    namespace gl = render::gl;
    if (context_ != 0 && context_ == gl::ContextGeneration()) {
        if (fbo_) gl::api.DeleteFramebuffers(1, &fbo_);
        if (color_) gl::api.DeleteTextures(1, &color_);
        if (depthBuffer_) gl::api.DeleteRenderbuffers(1, &depthBuffer_);
    }
    fbo_ = color_ = depthBuffer_ = 0;
    context_ = 0;
}

bool RenderTexture::ReadPixels(render::Image* out, std::string* error) const {
    namespace gl = render::gl;
    *out = render::Image{};
    if (!IsCreated()) {
        if (error) *error = "render texture: nothing drawn into it yet";
        return false;
    }
    GLint previous = 0;
    gl::api.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    // Only the read binding is changed and put back, so a draw framebuffer bound by the caller
    // stays in place.
    gl::api.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    gl::api.PixelStorei(GL_PACK_ALIGNMENT, 1);
    // At 8192 x 8192 this holds 256 MiB, in addition to the equally large output image.
    std::vector<uint8_t> bottomUp(size_t(width_) * size_t(height_) * 4);
    gl::api.ReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    gl::api.PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl::api.BindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
    out->width = width_, out->height = height_;
    out->rgba.resize(bottomUp.size());
    const size_t row = size_t(width_) * 4;
    // GL returns the bottom row first. With a height of 4, output row 0 is copied from row 3 and
    // output row 3 from row 0.
    for (int y = 0; y < height_; ++y)
        std::memcpy(&out->rgba[size_t(y) * row], &bottomUp[size_t(height_ - 1 - y) * row], row);
    // Alpha is every fourth byte, starting at index 3. Whatever the drawing left there is
    // overwritten.
    for (size_t i = 3; i < out->rgba.size(); i += 4) out->rgba[i] = 255;
    return true;
}

}  // namespace boleia

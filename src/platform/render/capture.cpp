// Screen capture: glReadPixels of the back buffer, flipped, written as PNG.
#include "platform/render/capture.h"

#include <algorithm>
#include <cstring>

#include "platform/render/gl.h"

namespace boleia::render {

// *out is emptied before the checks, so after any failure the caller holds an empty image and not
// the previous capture. out must not be null; error may be.
bool ReadScreen(int width, int height, Image* out, std::string* error) {
    *out = Image{};
    // EndContext also nulls the entry points in gl::api, so this test has to come before the first
    // GL call.
    if (gl::ContextGeneration() == 0) {
        if (error) *error = "capture: no GL context (open the window first)";
        return false;
    }
    // Checked before the buffer is sized, because a negative side cast to size_t would ask for a
    // huge allocation.
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) {
        if (error)
            *error = "capture: size " + std::to_string(width) + "x" + std::to_string(height) +
                     " is outside 1.." + std::to_string(kMaxImageSide);
        return false;
    }
    GLint readFramebuffer = 0;
    gl::api.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    // GL_BACK is only a valid read buffer for the default framebuffer (binding 0). An off-screen
    // target keeps the read buffer it already has.
    if (readFramebuffer == 0) gl::api.ReadBuffer(GL_BACK);
    gl::api.PixelStorei(GL_PACK_ALIGNMENT, 1);
    while (gl::api.GetError() != GL_NO_ERROR) {
    }  // earlier errors are not ours to report
    std::vector<uint8_t> bottomUp(static_cast<size_t>(width) * height * 4);
    gl::api.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    gl::api.PixelStorei(GL_PACK_ALIGNMENT, 4);
    if (GLenum e = gl::api.GetError(); e != GL_NO_ERROR) {
        if (error) *error = "capture: glReadPixels failed (GL error " + std::to_string(e) + ")";
        return false;
    }

    out->width = width, out->height = height;
    out->rgba.resize(bottomUp.size());
    const size_t row = static_cast<size_t>(width) * 4;
    // GL returns the bottom row first, while Image is top-down: with height 3, output rows 0, 1, 2
    // come from read rows 2, 1, 0.
    for (int y = 0; y < height; ++y)
        std::memcpy(&out->rgba[static_cast<size_t>(y) * row],
                    &bottomUp[static_cast<size_t>(height - 1 - y) * row], row);
    // The screen is opaque; a framebuffer alpha below one would make the PNG see-through.
    for (size_t i = 3; i < out->rgba.size(); i += 4) out->rgba[i] = 255;
    return true;
}

bool CaptureScreenPNG(const std::filesystem::path& file, int width, int height,
                      std::string* error) {
    Image image;
    if (!ReadScreen(width, height, &image, error)) return false;
    return WritePNG(file, image, error);
}

}  // namespace boleia::render

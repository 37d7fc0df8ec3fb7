// RenderTexture: an off-screen target a camera draws into (mirrors, speed-camera photos, the
// minimap) and a material can show. The description (size, depth bits, format) lives in
// memory; the GL framebuffer is made on first use with a window, so headless runs keep every
// property and simply never draw into it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/render/image.h"

namespace boleia {

enum class RenderTextureFormat {
    ARGB32 = 0,  // 8 bits per channel
    RGB565 = 1,  // 16-bit colour: half the memory, what phones' mirrors use
};

class RenderTexture {
public:
    // width, height in pixels (1..8192); depthBits 0, 16 or 24 (other values round up to one
    // of these).
    RenderTexture(int width, int height, int depthBits = 16,
                  RenderTextureFormat format = RenderTextureFormat::ARGB32);
    ~RenderTexture();
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    std::string name;
    bool bilinear = true;  // sampling filter when a material shows it

    int width() const { return width_; }
    int height() const { return height_; }
    int depth() const { return depthBits_; }
    RenderTextureFormat format() const { return format_; }

    // Makes the GL objects now; false (reason in *error) without a context or when the driver
    // refuses the format. The renderer calls it on first use.
    bool Create(std::string* error = nullptr);
    bool IsCreated() const;
    void Release();  // frees the GL objects; Create makes them again

    // Reads the colour back as top-down RGBA (alpha opaque). False without pixels yet.
    bool ReadPixels(render::Image* out, std::string* error) const;

    // [SECTION] For the renderer
    uint32_t framebuffer() const { return fbo_; }
    uint32_t colorTexture() const { return color_; }

private:
    int width_, height_, depthBits_;
    RenderTextureFormat format_;
    uint32_t fbo_ = 0, color_ = 0, depthBuffer_ = 0;
    uint64_t context_ = 0;
};

}  // namespace boleia

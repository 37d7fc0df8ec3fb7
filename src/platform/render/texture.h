// Texture: a GL texture name and its size, owned: the GL texture is deleted with the object.
// Made while the window's context is current; after the window closes it is inert.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/core/fields.h"
#include "platform/render/image.h"

namespace boleia::render {

class Texture {
public:
    // Uploads straight-alpha RGBA (width*height*4 bytes, rows top to bottom). Linear filtering,
    // clamped edges. Null with *error on bad sizes or without a GL context.
    static std::shared_ptr<Texture> FromRGBA(int width, int height, std::span<const uint8_t> rgba,
                                             std::string* error);
    static std::shared_ptr<Texture> FromImage(const Image& image, std::string* error);
    // Decodes PNG bytes (a downloaded picture, a cached file) and uploads them.
    static std::shared_ptr<Texture> FromPNG(std::span<const uint8_t> bytes, std::string* error);

    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Replaces the pixels; the size may change. False with *error on bad sizes.
    bool Update(int width, int height, std::span<const uint8_t> rgba, std::string* error);

    int Width() const { return width_; }
    int Height() const { return height_; }
    uint32_t Id() const { return id_; }  // the GL texture name, for the renderer
    BOLEIA_RECORD(Width(), Height())

private:
    Texture() = default;

    uint32_t id_ = 0;
    int width_ = 0, height_ = 0;
    uint64_t context_ = 0;  // generation of the context that owns id_
};

}  // namespace boleia::render

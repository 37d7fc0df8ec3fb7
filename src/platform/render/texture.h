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

// How a texture samples: tiled ground and walls repeat and keep mipmaps, so they hold up
// from a metre away to the horizon; pictures on the UI clamp and need none.
struct TextureOptions {
    bool repeat = false;
    bool mipmaps = false;
};

class Texture {
public:
    // Uploads straight-alpha RGBA (width*height*4 bytes, rows top to bottom). Linear filtering,
    // clamped edges. Null with *error on bad sizes or without a GL context.
    static std::shared_ptr<Texture> FromRGBA(int width, int height, std::span<const uint8_t> rgba,
                                             std::string* error);
    static std::shared_ptr<Texture> FromImage(const Image& image, std::string* error);
    // Decodes PNG bytes (a downloaded picture, a cached file) and uploads them.
    static std::shared_ptr<Texture> FromPNG(std::span<const uint8_t> bytes, std::string* error);

    // Keeps the pixels and uploads them the first time a renderer binds the texture (and again
    // in a later GL context), so a texture can be made before any window exists — a map built
    // headless. The pixels stay in memory (width x height x 4 bytes). Null for an invalid image.
    static std::shared_ptr<Texture> Deferred(Image image, TextureOptions options);
    // Uploads a deferred texture into the live context if it is not there yet; returns Id()
    // (0 without a context). Costs one upload (and mipmap build) per context, then nothing.
    uint32_t Upload();
    bool deferred() const { return !pending_.rgba.empty(); }
    const Image& pixels() const { return pending_; }  // a deferred texture's pixels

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

    void ApplySampling();

    Image pending_;  // a deferred texture's pixels
    TextureOptions options_;
    uint32_t id_ = 0;
    int width_ = 0, height_ = 0;
    uint64_t context_ = 0;  // generation of the context that owns id_
};

}  // namespace boleia::render

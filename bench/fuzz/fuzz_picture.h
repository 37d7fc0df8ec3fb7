// Fuzz entry for the picture path of the paint download: the bytes a picture address answers
// with (or a cache file holds) go through web::DecodePicture with the game's own download
// limits, as VehiclePaintManager takes them; a picture that decodes is then re-encoded as the
// PNG of the cache file and read back, as the next spawn of the vehicle reads it.
#pragma once

#include <span>
#include <vector>

#include "bench/fuzz/fuzz_targets.h"
#include "platform/render/image.h"
#include "platform/web/web.h"

namespace boleia::fuzz {

inline int FuzzPicture(const uint8_t* data, size_t size) {
    const web::DownloadLimits limits;
    web::PictureDownload got = web::DecodePicture(std::span<const uint8_t>(data, size), limits);
    if (!got.ok) {
        if (got.error.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    const render::Image& image = got.image;
    if (!image.Valid() || image.width > limits.maxSide || image.height > limits.maxSide)
        __builtin_trap();
    std::vector<uint8_t> png;
    std::string error;
    if (!render::EncodePNG(image, &png, &error)) __builtin_trap();
    web::PictureDownload cached = web::DecodePicture(png, limits);
    if (!cached.ok || cached.image.width != image.width || cached.image.height != image.height ||
        cached.image.rgba != image.rgba)
        __builtin_trap();
    return 0;
}

}  // namespace boleia::fuzz

// Image: PNG decode and encode through stb, and atomic PNG file writes.
#include "platform/render/image.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cstdio>
#include <fstream>
#include <limits>

namespace boleia::render {
namespace {
std::string Reason() {
    const char* reason = stbi_failure_reason();
    return reason ? reason : "unknown";
}
}  // namespace

bool DecodeImage(std::span<const uint8_t> bytes, Image* out, std::string* error) {
    *out = Image{};
    if (bytes.empty() || bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        if (error) *error = "image: no data";
        return false;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &w, &h, &channels)) {
        if (error) *error = "image: not a picture (" + Reason() + ")";
        return false;
    }
    if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) {
        if (error)
            *error = "image: " + std::to_string(w) + "x" + std::to_string(h) + " is larger than " +
                     std::to_string(kMaxImageSide) + " pixels a side";
        return false;
    }
    stbi_uc* pixels = stbi_load_from_memory(data, length, &w, &h, &channels, 4);
    if (!pixels) {
        if (error) *error = "image: damaged (" + Reason() + ")";
        return false;
    }
    out->width = w, out->height = h;
    out->rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
    stbi_image_free(pixels);
    return true;
}

bool EncodePNG(const Image& image, std::vector<uint8_t>* out, std::string* error) {
    out->clear();
    if (!image.Valid()) {
        if (error) *error = "PNG: image has no pixels or the wrong buffer size";
        return false;
    }
    auto append = [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<uint8_t>*>(context);
        const auto* p = static_cast<const uint8_t*>(data);
        bytes->insert(bytes->end(), p, p + size);
    };
    if (!stbi_write_png_to_func(append, out, image.width, image.height, 4, image.rgba.data(),
                                image.width * 4)) {
        if (error) *error = "PNG: encoding failed";
        out->clear();
        return false;
    }
    return true;
}

bool WritePNG(const std::filesystem::path& file, const Image& image, std::string* error) {
    std::vector<uint8_t> png;
    if (!EncodePNG(image, &png, error)) return false;
    std::filesystem::path temp = file;
    temp += ".tmp";
    {
        std::ofstream stream(temp, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(png.data()),
                     static_cast<std::streamsize>(png.size()));
        stream.close();
        if (!stream) {
            std::error_code ignored;
            std::filesystem::remove(temp, ignored);
            if (error) *error = "PNG: cannot write " + file.string();
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        if (error) *error = "PNG: cannot write " + file.string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace boleia::render

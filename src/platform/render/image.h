// Image: RGBA pixels in memory, with PNG encoding and decoding (stb_image, stb_image_write).
// Pictures downloaded from player-typed addresses come through here, so sizes are capped
// before any pixel is decoded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace boleia::render {

// Straight-alpha RGBA, 4 bytes per pixel, rows top to bottom.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;

    bool Valid() const {
        return width > 0 && height > 0 &&
               rgba.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    }
};

inline constexpr int kMaxImageSide = 8192;  // pixels; larger pictures are refused

// Decodes PNG (or JPEG/BMP/TGA, which stb_image also reads) into RGBA.
bool DecodeImage(std::span<const uint8_t> bytes, Image* out, std::string* error);
// The picture's size from its header, without decoding a pixel; false when the header cannot
// be read (or is one the decoder would mishandle).
bool ReadImageSize(std::span<const uint8_t> bytes, int* width, int* height);
bool EncodePNG(const Image& image, std::vector<uint8_t>* out, std::string* error);
// Writes the PNG next to the target and renames it over, so a failed write leaves no half file.
bool WritePNG(const std::filesystem::path& file, const Image& image, std::string* error);

}  // namespace boleia::render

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

// Two faults of the JPEG reader of stb_image 2.27, found before it meets them (nullptr when
// there is neither, else what is wrong):
//   - it fills each Huffman table's 257-entry size list without checking the code count its
//     DHT segment gives (16 counts of up to 255 each), and writes past the list when they add
//     up to more than 256;
//   - its tables are not cleared before a picture, so a scan that decodes with a table no DHT
//     defined reads whatever the memory held, and indexes memory far outside the table.
// This walks the markers as the reader meets them.
const char* JpegDamage(std::span<const uint8_t> b) {
    if (b.size() < 2 || b[0] != 0xFF || b[1] != 0xD8) return nullptr;  // not a JPEG
    bool defined[2][4] = {};                                           // [DC, AC][table]
    bool progressive = false;
    size_t i = 2;
    while (i + 1 < b.size()) {
        if (b[i] != 0xFF) {  // entropy-coded data between markers
            ++i;
            continue;
        }
        const uint8_t marker = b[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        // Markers without a segment: stuffed 0, restarts, TEM, SOI, and the end.
        if (marker == 0xD9) return nullptr;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            i += 2;
            continue;
        }
        if (i + 3 >= b.size()) return nullptr;
        const size_t length = (size_t(b[i + 2]) << 8) | b[i + 3];  // counts its own 2 bytes
        const size_t end = i + 2 + length;
        auto at = [&](size_t k) -> unsigned { return k < b.size() ? b[k] : 0; };  // 0 past the end
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) progressive = marker == 0xC2;
        if (marker == 0xC4) {
            // Tables follow each other while the segment has bytes left; the reader takes a
            // table's counts (and codes) even where they run past the segment.
            size_t p = i + 4;
            while (p < end && p < b.size()) {
                const unsigned tc = at(p) >> 4, th = at(p) & 15;
                size_t codes = 0;
                for (size_t k = p + 1; k < p + 17; ++k) codes += at(k);
                if (codes > 256) return "JPEG Huffman table of more than 256 codes";
                if (tc <= 1 && th <= 3) defined[tc][th] = true;
                p += 17 + codes;
            }
        }
        if (marker == 0xDA) {
            // Start of scan: its components' tables, then the spectral selection and the
            // successive approximation. A progressive scan decodes with the DC table in its
            // first DC pass and with the AC table in every AC pass; a baseline one with both.
            const size_t n = at(i + 4);
            const size_t tail = i + 5 + 2 * n;
            const unsigned spectralStart = at(tail), approximationHigh = at(tail + 2) >> 4;
            for (size_t c = 0; c < n && c < 4; ++c) {
                const unsigned dc = at(i + 6 + 2 * c) >> 4, ac = at(i + 6 + 2 * c) & 15;
                if (dc > 3 || ac > 3) break;  // the reader refuses the scan
                const bool usesDc = !progressive || (spectralStart == 0 && approximationHigh == 0);
                const bool usesAc = !progressive || spectralStart != 0;
                if ((usesDc && !defined[0][dc]) || (usesAc && !defined[1][ac]))
                    return "JPEG scan decodes with a Huffman table it never defined";
            }
        }
        i = end;
    }
    return nullptr;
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
    if (const char* damage = JpegDamage(bytes)) {
        if (error) *error = std::string("image: damaged (") + damage + ")";
        return false;
    }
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

bool ReadImageSize(std::span<const uint8_t> bytes, int* width, int* height) {
    *width = *height = 0;
    if (bytes.empty() || bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max()) ||
        JpegDamage(bytes))
        return false;
    int channels = 0;
    return stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                 static_cast<int>(bytes.size()), width, height, &channels) != 0;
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

// A small JPEG that declares a large picture: the 16 x 16 seed of the picture fuzzer with its
// frame header rewritten to `width` x `height`. The decoder fills the missing scan data, so the
// 737 bytes decode to a whole width x height picture (4096 x 4096: 64 MiB of pixels).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace boleia::test {

inline std::vector<uint8_t> InflatedJpeg(int width, int height) {
    const auto file =
        std::filesystem::path(BOLEIA_SOURCE_DIR) / "tests/fuzz_corpus/picture/seed_color.jpg";
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    // Baseline frame header: FF C0, length (2), precision (1), height (2), width (2), big-endian.
    for (size_t i = 0; i + 8 < bytes.size(); ++i) {
        if (bytes[i] != 0xFF || bytes[i + 1] != 0xC0) continue;
        bytes[i + 5] = uint8_t(height >> 8);
        bytes[i + 6] = uint8_t(height & 0xFF);
        bytes[i + 7] = uint8_t(width >> 8);
        bytes[i + 8] = uint8_t(width & 0xFF);
        return bytes;
    }
    ADD_FAILURE() << "no baseline frame header in " << file;
    return {};
}

}  // namespace boleia::test

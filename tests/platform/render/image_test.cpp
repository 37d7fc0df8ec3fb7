// PNG encode/decode round trips, refusal of bad pictures, and atomic PNG writes.
#include "platform/render/image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace boleia::render {
namespace {

// Sends generated pictures through the PNG encoder, the decoder and the file writer, and checks
// that damaged, oversized or inconsistent input is refused with an error text. The generated
// picture gives each channel its own dependence on x and y, so swapped axes or channels change the
// bytes; values wrap at 256, so x = 40 gives 280 - 256 = 24 in red. The JPEG test near the end
// combines files built in memory with samples read from disk and expects the decoder and the size
// reader to refuse the same ones.
Image Gradient(int w, int h) {
    Image image{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &image.rgba[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(x * 7), p[1] = static_cast<uint8_t>(y * 13);
            p[2] = static_cast<uint8_t>(x ^ y), p[3] = static_cast<uint8_t>(255 - x);
        }
    return image;
}

TEST(Image, PngRoundTripKeepsEveryPixel) {
    // Unequal sides, so mixing up width and height cannot go unnoticed.
    const Image original = Gradient(37, 21);
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(EncodePNG(original, &png, &error)) << error;
    ASSERT_GT(png.size(), 8u);
    // A PNG signature is eight bytes long and has the letters PNG from its second byte on.
    EXPECT_EQ(png[1], 'P');

    Image decoded;
    ASSERT_TRUE(DecodeImage(png, &decoded, &error)) << error;
    EXPECT_EQ(decoded.width, 37);
    EXPECT_EQ(decoded.height, 21);
    // PNG is lossless, so the bytes must match exactly, varying alpha included.
    EXPECT_EQ(decoded.rgba, original.rgba);
}

TEST(Image, RefusesDataThatIsNoPicture) {
    Image out;
    std::string error;
    const std::string html = "<html>404 Not Found</html>";
    EXPECT_FALSE(
        DecodeImage({reinterpret_cast<const uint8_t*>(html.data()), html.size()}, &out, &error));
    EXPECT_FALSE(error.empty());
    // A failed decode must not leave something that looks like a usable picture.
    EXPECT_FALSE(out.Valid());
    EXPECT_FALSE(DecodeImage({}, &out, &error));
}

TEST(Image, RefusesTruncatedPng) {
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodePNG(Gradient(64, 64), &png, nullptr));
    // The size header sits at the start and survives the cut, so the refusal has to come from the
    // missing pixel data.
    png.resize(png.size() / 2);
    Image out;
    std::string error;
    EXPECT_FALSE(DecodeImage(png, &out, &error));
    EXPECT_FALSE(error.empty());
}

TEST(Image, RefusesPicturesLargerThanTheCap) {
    std::vector<uint8_t> png;
    // One pixel over the limit in width and a single row high, which tests the cap without a large
    // buffer. The encoder itself accepts this width.
    ASSERT_TRUE(EncodePNG(Gradient(kMaxImageSide + 1, 1), &png, nullptr));
    Image out;
    std::string error;
    EXPECT_FALSE(DecodeImage(png, &out, &error));
    EXPECT_NE(error.find("larger"), std::string::npos) << error;
}

TEST(Image, EncodeRefusesMismatchedBuffer) {
    // 4 * 4 pixels need 64 bytes, not 10; encoding would read past the end of the buffer if this
    // were let through.
    Image bad{4, 4, std::vector<uint8_t>(10)};
    std::vector<uint8_t> png;
    std::string error;
    EXPECT_FALSE(EncodePNG(bad, &png, &error));
    EXPECT_FALSE(error.empty());
}

TEST(Image, WritePngReplacesFileAndReportsBadFolder) {
    const auto dir = std::filesystem::path(testing::TempDir()) / "boleia_image_test";
    std::filesystem::create_directories(dir);
    const auto file = dir / "Screenshot.png";
    std::string error;
    ASSERT_TRUE(WritePNG(file, Gradient(8, 8), &error)) << error;
    // Writes over the existing file. Both pictures hold 256 bytes of pixels, so the width read
    // back below is what shows that the second one won.
    ASSERT_TRUE(WritePNG(file, Gradient(16, 4), &error)) << error;

    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    Image back;
    ASSERT_TRUE(DecodeImage(bytes, &back, &error)) << error;
    EXPECT_EQ(back.width, 16);
    // The temporary file beside the target must be gone once the write has succeeded.
    EXPECT_FALSE(std::filesystem::exists(dir / "Screenshot.png.tmp"));

    // The parent folder does not exist, and the writer must report that instead of creating it.
    EXPECT_FALSE(WritePNG(dir / "missing" / "x.png", Gradient(2, 2), &error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

// A JPEG whose Huffman table (DHT) counts more than 256 codes makes the decoder write past its
// tables, one whose scan uses a table never defined makes it read stale memory: refused before
// the decoder sees them, header read included. The same walk must leave a table of exactly 256
// codes, and real JPEGs, to the decoder.
std::vector<uint8_t> JpegWithHuffmanCodes(int codes, bool junkBefore) {
    std::vector<uint8_t> b = {0xFF, 0xD8};
    if (junkBefore) b.insert(b.end(), {0x7F, 0xC0, 0x00, 0x11});  // bytes the reader skips
    std::vector<uint8_t> table = {0x00};                          // DC table 0
    // A DHT segment lists how many codes there are for each of 16 lengths, one byte per count. The
    // codes are spread over them greedily: 257 becomes 255, 2 and fourteen zeros.
    int left = codes;
    for (int i = 0; i < 16; ++i) {
        const int n = std::min(left, 255);
        table.push_back(static_cast<uint8_t>(n));
        left -= n;
    }
    // One symbol byte follows for each code, so the segment is complete and just the number of
    // codes is unusual.
    table.resize(table.size() + codes, 0x01);
    // A JPEG segment length includes its own two bytes: 257 codes give 1 + 16 + 257 + 2 = 276,
    // stored high byte first as 0x01, 0x14.
    const size_t length = table.size() + 2;
    b.insert(b.end(),
             {0xFF, 0xC4, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length & 0xFF)});
    b.insert(b.end(), table.begin(), table.end());
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Image, RefusesJpegsWithHuffmanTablesTheDecoderWouldMisuse) {
    const auto corpus = std::filesystem::path(BOLEIA_SOURCE_DIR) / "tests/fuzz_corpus/picture";
    // 257 is the smallest count over the limit, and 4080 = 16 * 255 the largest that the sixteen
    // count bytes can express.
    const std::vector<std::vector<uint8_t>> refused = {
        JpegWithHuffmanCodes(257, false), JpegWithHuffmanCodes(4080, true),
        ReadBytes(corpus / "jpeg_huffman_table_over_256"),
        ReadBytes(corpus / "jpeg_huffman_table_over_256_after_junk"),
        // Scans decoding with a table no DHT defined: the decoder would read stale memory.
        ReadBytes(corpus / "jpeg_scan_with_undefined_huffman_table"),
        ReadBytes(corpus / "jpeg_scan_with_undefined_huffman_table_2")};
    for (size_t i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(i);
        // Catches a corpus file that is absent, which would otherwise show up as a puzzling error
        // text.
        ASSERT_FALSE(refused[i].empty());
        Image out;
        std::string error;
        EXPECT_FALSE(DecodeImage(refused[i], &out, &error));
        EXPECT_NE(error.find("Huffman"), std::string::npos) << error;
        int w = 0, h = 0;
        // Reading just the size must apply the same refusal, since it parses the header too.
        EXPECT_FALSE(ReadImageSize(refused[i], &w, &h));
    }
    // 256 codes is a full table, not a damaged one: whatever the decoder says, not this.
    Image out;
    std::string error;
    // The result is ignored because this JPEG has no frame or scan and may fail for other reasons;
    // the error text alone matters.
    DecodeImage(JpegWithHuffmanCodes(256, false), &out, &error);
    EXPECT_EQ(error.find("Huffman"), std::string::npos) << error;
    for (const char* good : {"seed_color.jpg", "seed_gray.jpg"}) {
        SCOPED_TRACE(good);
        ASSERT_TRUE(DecodeImage(ReadBytes(corpus / good), &out, &error)) << error;
        int w = 0, h = 0;
        EXPECT_TRUE(ReadImageSize(ReadBytes(corpus / good), &w, &h));
        EXPECT_EQ(w, out.width);
        EXPECT_EQ(h, out.height);
    }
}

}  // namespace
}  // namespace boleia::render

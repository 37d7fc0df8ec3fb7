// PNG encode/decode round trips, refusal of bad pictures, and atomic PNG writes.
#include "platform/render/image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace boleia::render {
namespace {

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
    const Image original = Gradient(37, 21);
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(EncodePNG(original, &png, &error)) << error;
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png[1], 'P');

    Image decoded;
    ASSERT_TRUE(DecodeImage(png, &decoded, &error)) << error;
    EXPECT_EQ(decoded.width, 37);
    EXPECT_EQ(decoded.height, 21);
    EXPECT_EQ(decoded.rgba, original.rgba);
}

TEST(Image, RefusesDataThatIsNoPicture) {
    Image out;
    std::string error;
    const std::string html = "<html>404 Not Found</html>";
    EXPECT_FALSE(
        DecodeImage({reinterpret_cast<const uint8_t*>(html.data()), html.size()}, &out, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(out.Valid());
    EXPECT_FALSE(DecodeImage({}, &out, &error));
}

TEST(Image, RefusesTruncatedPng) {
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodePNG(Gradient(64, 64), &png, nullptr));
    png.resize(png.size() / 2);
    Image out;
    std::string error;
    EXPECT_FALSE(DecodeImage(png, &out, &error));
    EXPECT_FALSE(error.empty());
}

TEST(Image, RefusesPicturesLargerThanTheCap) {
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodePNG(Gradient(kMaxImageSide + 1, 1), &png, nullptr));
    Image out;
    std::string error;
    EXPECT_FALSE(DecodeImage(png, &out, &error));
    EXPECT_NE(error.find("larger"), std::string::npos) << error;
}

TEST(Image, EncodeRefusesMismatchedBuffer) {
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
    ASSERT_TRUE(WritePNG(file, Gradient(16, 4), &error)) << error;

    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    Image back;
    ASSERT_TRUE(DecodeImage(bytes, &back, &error)) << error;
    EXPECT_EQ(back.width, 16);
    EXPECT_FALSE(std::filesystem::exists(dir / "Screenshot.png.tmp"));

    EXPECT_FALSE(WritePNG(dir / "missing" / "x.png", Gradient(2, 2), &error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace boleia::render

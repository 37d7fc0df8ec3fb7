// Canvas2D drawn offscreen and checked from screen captures: shapes, text, clipping, batching.
#include "platform/render/canvas2d.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/render/capture.h"
#include "platform/render/font.h"
#include "platform/render/texture.h"
#include "render_test_window.h"

namespace boleia::render {
namespace {

// Draws small scenes with Canvas2D in a test window, reads the screen back as top-down RGBA and
// judges it by single pixels, ink counts and the number of draw calls. A window has to be open
// before the canvas is initialised, because textures and drawing need its GL context. Drawing goes
// between Begin and End, then the picture lands in shot_, which the pixel helpers read. The tests
// at the end leave the fixture aside and check how textures and windows behave at the edges of a
// context's life.
constexpr int kW = 320, kH = 200;
constexpr Color kBackground{0.1f, 0.2f, 0.3f, 1};
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kWhite{1, 1, 1, 1};

struct Pixel {
    int r, g, b, a;
};

// Run once on desktop GL 3.3 core and once on GLES 3.0, the phones' path.
class CanvasTest : public testing::TestWithParam<bool> {
protected:
    // Pixels are stored row by row with four bytes each, so At(300, 10) in a 320 wide shot starts
    // at byte (10 * 320 + 300) * 4 = 14000. The point must lie inside the shot.
    Pixel At(int x, int y) const {
        const uint8_t* p = &shot_.rgba[(static_cast<size_t>(y) * shot_.width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    // Compares on the 0..255 scale with a small allowance for rounding in the blend and the
    // framebuffer: a channel of 0.2 becomes 51 and accepts 48 to 54. Alpha is not compared, so a
    // test that cares about it must check it apart.
    static bool Near(Pixel p, Color c, int tolerance = 3) {
        auto close = [&](int v, float f) {
            return std::abs(v - std::lround(f * 255)) <= tolerance;
        };
        return close(p.r, c.r) && close(p.g, c.g) && close(p.b, c.b);
    }
    // Returns void because ASSERT_TRUE needs that. A failed read ends this helper, not the test
    // that called it.
    void Capture() {
        std::string error;
        ASSERT_TRUE(ReadScreen(kW, kH, &shot_, &error)) << error;
    }
    // Pixels in the area that are not the background colour.
    int InkIn(int x0, int y0, int x1, int y1) const {
        // The far edges are exclusive and the area is clamped to the frame, so callers may pass
        // bounds such as right + 3 without reading outside the shot. The tolerance of 8 is wider
        // than Near's default, which keeps very faint edge pixels from counting as ink.
        int ink = 0;
        for (int y = std::max(0, y0); y < std::min(kH, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(kW, x1); ++x)
                ink += !Near(At(x, y), kBackground, 8);
        return ink;
    }

    // Empty until Capture or the PNG test fills it, so At and InkIn must come after that.
    Image shot_;
};

TEST_P(CanvasTest, RectAndPortugueseTextSurviveAPngCapture) {
    BOLEIA_OPEN_TEST_WINDOW(window, kW, kH, GetParam());
    EXPECT_EQ(window->Gles(), GetParam());
    EXPECT_EQ(window->Width(), kW);
    EXPECT_EQ(window->Height(), kH);
    Canvas2D canvas;
    std::string error;
    ASSERT_TRUE(canvas.Init(&error)) << error;
    auto font = Font::Default();
    ASSERT_TRUE(font);

    const std::string text = "Olá, Caminhão";
    const glm::vec2 textAt{20, 110};
    const float size = 28;
    canvas.Begin(window->Width(), window->Height(), kBackground);
    canvas.FillRect({20, 20, 100, 60}, kRed);
    canvas.DrawText(*font, text, textAt, size, kWhite);
    canvas.End();

    const auto file = std::filesystem::path(testing::TempDir()) / "boleia_canvas_test.png";
    // Taken before Present, since the contents of a GL back buffer are undefined after a swap.
    ASSERT_TRUE(CaptureScreenPNG(file, kW, kH, &error)) << error;
    window->Present();

    // Decoded independently of the engine's own image code.
    std::ifstream in(file, std::ios::binary);
    // The empty braces make the end-of-stream iterator, so the whole file is read.
    std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), {});
    std::filesystem::remove(file);
    int w = 0, h = 0, channels = 0;
    // The final 4 makes the decoder deliver RGBA whatever the file holds, which is why the copy
    // below can count on w * h * 4 bytes. The channels variable receives the file's own count
    // instead.
    stbi_uc* pixels =
        stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    shot_ = Image{w, h, std::vector<uint8_t>(pixels, pixels + static_cast<size_t>(w) * h * 4)};
    stbi_image_free(pixels);
    ASSERT_EQ(w, kW);
    ASSERT_EQ(h, kH);

    // The rect where it was drawn (the capture is top-down, like the canvas), nowhere else.
    for (auto [x, y] : {std::pair{20, 20}, {119, 79}, {70, 50}})
        EXPECT_TRUE(Near(At(x, y), kRed)) << x << "," << y;
    // The rect covers x 20..119 and y 20..79, so the first four points sit one pixel outside its
    // left, right, top and bottom sides.
    for (auto [x, y] : {std::pair{19, 50}, {120, 50}, {70, 19}, {70, 80}, {300, 10}, {5, 190}})
        EXPECT_TRUE(Near(At(x, y), kBackground)) << x << "," << y;
    // Near ignores alpha, so the opaque background is checked here.
    EXPECT_EQ(At(300, 10).a, 255);

    // The text has ink inside its line box, none above or below it, and reaches about as far
    // right as the font measured (so layout and drawing agree).
    const int top = static_cast<int>(textAt.y),
              bottom = top + static_cast<int>(font->LineHeight(size));
    const int right = static_cast<int>(textAt.x + font->MeasureWidth(text, size));
    EXPECT_GT(InkIn(20, top, right, bottom), 300);
    // Starts at row 85 because the red rect above ends at row 79 and would count as ink.
    EXPECT_EQ(InkIn(0, 85, kW, top), 0);
    EXPECT_EQ(InkIn(0, bottom + 1, kW, kH), 0);
    // The few pixels of slack let antialiased edges spill slightly past the measured width.
    EXPECT_EQ(InkIn(right + 3, top, kW, bottom), 0);
    // The last letter must end close to the measured width; text drawn too narrow would leave this
    // strip empty.
    EXPECT_GT(InkIn(right - 16, top, right + 3, bottom), 10);
    // The accents sit above the x-height: the tilde over the last "a" leaves ink there.
    const float beforeTilde = font->MeasureWidth("Olá, Caminh", size);
    // The width of everything before the letter is the pen position where it starts.
    const int xTilde = static_cast<int>(textAt.x + beforeTilde);
    // With an ascent of about 0.93 em, size 28 gives some 26 pixels, and 0.45 of that leaves the
    // top 11 rows, roughly what lies above the body of a small letter.
    const int xHeightTop = top + static_cast<int>(font->Ascent(size) * 0.45f);
    EXPECT_GT(InkIn(xTilde, top, xTilde + 16, xHeightTop), 5);
}

TEST_P(CanvasTest, NestedClipsCutToTheirIntersection) {
    BOLEIA_OPEN_TEST_WINDOW(window, kW, kH, GetParam());
    EXPECT_EQ(window->Gles(), GetParam());
    Canvas2D canvas;
    std::string error;
    ASSERT_TRUE(canvas.Init(&error)) << error;

    canvas.Begin(kW, kH, kBackground);
    canvas.PushClip({50, 50, 100, 100});
    canvas.PushClip({100, 0, 200, 120});  // intersection: x 100..150, y 50..120
    // Rect holds a position and a size, so the right edge min(150, 300) = 150 less the left edge
    // 100 gives width 50, and min(150, 120) - 50 gives height 70.
    EXPECT_EQ(canvas.CurrentClip(), (Rect{100, 50, 50, 70}));
    canvas.FillRect({0, 0, kW, kH}, kRed);
    // Popping must bring back the outer clip, not remove clipping: the white bar below depends on
    // it.
    canvas.PopClip();
    canvas.FillRect({0, 140, kW, 20}, kWhite);  // only the outer clip: x 50..150, y 140..150
    canvas.PopClip();
    // A clip of zero width must not be mistaken for no clip at all, or the next fill would turn
    // the whole frame white.
    canvas.PushClip({10, 10, 0, 40});  // empty: draws nothing
    canvas.FillRect({0, 0, kW, kH}, kWhite);
    canvas.PopClip();
    canvas.End();
    Capture();

    // The first and last pixels inside the intersection come first, then one pixel beyond each of
    // its four sides.
    EXPECT_TRUE(Near(At(100, 50), kRed));
    EXPECT_TRUE(Near(At(149, 119), kRed));
    EXPECT_TRUE(Near(At(99, 60), kBackground));
    EXPECT_TRUE(Near(At(150, 60), kBackground));
    EXPECT_TRUE(Near(At(120, 120), kBackground));
    EXPECT_TRUE(Near(At(120, 49), kBackground));
    EXPECT_TRUE(Near(At(60, 145), kWhite));
    EXPECT_TRUE(Near(At(40, 145), kBackground));
    EXPECT_TRUE(Near(At(160, 145), kBackground));
    EXPECT_TRUE(Near(At(10, 10), kBackground));
}

TEST_P(CanvasTest, ShapesAndTexturesLandWhereDrawn) {
    BOLEIA_OPEN_TEST_WINDOW(window, kW, kH, GetParam());
    EXPECT_EQ(window->Gles(), GetParam());
    Canvas2D canvas;
    std::string error;
    ASSERT_TRUE(canvas.Init(&error)) << error;
    // 2x2 picture: red, green / blue, white (rows top to bottom).
    const std::vector<uint8_t> rgba = {255, 0, 0,   255, 0,   255, 0,   255,
                                       0,   0, 255, 255, 255, 255, 255, 255};
    auto texture = Texture::FromRGBA(2, 2, rgba, &error);
    ASSERT_TRUE(texture) << error;

    canvas.Begin(kW, kH, kBackground);
    // The picture is stretched to 100 by 100, so each texel owns a quarter and the first row of
    // bytes belongs at the top.
    canvas.DrawTexture(*texture, {0, 0, 100, 100}, kWhite);
    canvas.FillRoundedRect({120, 10, 80, 60}, 20, kRed);
    // The border grows inwards from the rect: with a width of 4 the left side fills x 220..223, so
    // the probe at 225 finds background again.
    canvas.StrokeRect({220, 10, 80, 60}, 4, kWhite);
    canvas.FillRect({10, 120, 60, 60}, {1, 1, 1, 0.5f});  // half white over the background
    canvas.End();
    Capture();

    // Away from the middle, where linear filtering blends the four texels.
    EXPECT_TRUE(Near(At(10, 10), {1, 0, 0, 1}));
    EXPECT_TRUE(Near(At(90, 10), {0, 1, 0, 1}));
    EXPECT_TRUE(Near(At(10, 90), {0, 0, 1, 1}));
    EXPECT_TRUE(Near(At(90, 90), {1, 1, 1, 1}));

    EXPECT_TRUE(Near(At(160, 40), kRed));
    EXPECT_TRUE(Near(At(121, 40), kRed));         // straight edge reaches the side
    // The corner's circle has its centre at (140, 30) and radius 20. This pixel's centre is 18.5
    // away on both axes, about 26 in a straight line, so it falls outside.
    EXPECT_TRUE(Near(At(121, 11), kBackground));  // the corner is cut away
    EXPECT_TRUE(Near(At(198, 68), kBackground));

    EXPECT_TRUE(Near(At(221, 40), kWhite));
    EXPECT_TRUE(Near(At(260, 12), kWhite));
    EXPECT_TRUE(Near(At(260, 40), kBackground));  // the inside stays open
    EXPECT_TRUE(Near(At(225, 40), kBackground));

    // Half white over the background is the mean of the two: red gives (1 + 0.1) / 2 = 0.55, about
    // 140 of 255.
    const Color half{(1 + kBackground.r) / 2, (1 + kBackground.g) / 2, (1 + kBackground.b) / 2, 1};
    EXPECT_TRUE(Near(At(40, 150), half));
}

TEST_P(CanvasTest, BatchesBreakOnlyOnTextureOrClipChanges) {
    BOLEIA_OPEN_TEST_WINDOW(window, kW, kH, GetParam());
    EXPECT_EQ(window->Gles(), GetParam());
    Canvas2D canvas;
    std::string error;
    ASSERT_TRUE(canvas.Init(&error)) << error;
    auto font = Font::Default();
    ASSERT_TRUE(font);
    const std::vector<uint8_t> pixel = {255, 255, 255, 255};
    // Two textures with equal bytes, so a batch break between them can come from their identity
    // alone.
    auto a = Texture::FromRGBA(1, 1, pixel, &error);
    auto b = Texture::FromRGBA(1, 1, pixel, &error);
    ASSERT_TRUE(a && b) << error;

    // Warm the glyph atlas so both frames below see the same page.
    canvas.Begin(kW, kH, kBackground);
    // This string contains the characters of both later strings at the same size, so those frames
    // add no new glyphs.
    canvas.DrawText(*font, "Painel de Fretes R$ 1.250,00", {0, 0}, 16, kWhite);
    canvas.End();

    canvas.Begin(kW, kH, kBackground);
    for (int i = 0; i < 50; ++i) {
        canvas.FillRect({float(i), 0, 5, 5}, kRed);
        canvas.FillRoundedRect({float(i), 10, 20, 20}, 4, kWhite);
        canvas.DrawText(*font, "Painel de Fretes", {0, 40}, 16, kWhite);
    }
    canvas.End();
    // The 150 draws above alternate between solid shapes and text, yet must end up in one call.
    EXPECT_EQ(canvas.DrawCallsLastFrame(), 1);

    canvas.Begin(kW, kH, kBackground);
    canvas.FillRect({0, 0, 5, 5}, kRed);
    canvas.DrawTexture(*a, {0, 0, 10, 10}, kWhite);  // joins the solid batch
    canvas.DrawTexture(*a, {20, 0, 10, 10}, kWhite);
    canvas.DrawTexture(*b, {40, 0, 10, 10}, kWhite);  // 2
    canvas.PushClip({0, 0, 100, 100});
    canvas.FillRect({0, 0, 5, 5}, kRed);  // 3
    canvas.PopClip();
    canvas.DrawText(*font, "R$ 1.250,00", {0, 40}, 16, kWhite);  // 4
    canvas.End();
    // The fill and both draws of the first texture make call 1, the second texture call 2, the
    // clipped fill call 3, and the text after the clip is popped call 4.
    EXPECT_EQ(canvas.DrawCallsLastFrame(), 4);

    canvas.Begin(kW, kH, kBackground);
    canvas.End();
    // Clearing to the background does not count as a draw call.
    EXPECT_EQ(canvas.DrawCallsLastFrame(), 0);
    EXPECT_EQ(canvas.GlyphAtlasPages(), 1);
}

INSTANTIATE_TEST_SUITE_P(Contexts, CanvasTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             // The parameter true asks for GLES. The returned name becomes part of
                             // the test name, so it must stay alphanumeric.
                             return info.param ? "Gles3" : "GlCore";
                         });

TEST(Texture, RefusesBadSizesAndWorksWithoutWindowOnlyWithError) {
    std::string error;
    const std::vector<uint8_t> pixel = {1, 2, 3, 4};
    // Has to run before the window below opens, since the missing context is what is being tested.
    EXPECT_EQ(Texture::FromRGBA(1, 1, pixel, &error), nullptr);  // no window yet
    EXPECT_NE(error.find("no GL context"), std::string::npos) << error;

    BOLEIA_OPEN_TEST_WINDOW(window, 64, 64);
    // A 2x2 picture needs 16 bytes and gets 4.
    EXPECT_EQ(Texture::FromRGBA(2, 2, pixel, &error), nullptr);
    EXPECT_NE(error.find("bytes"), std::string::npos) << error;
    EXPECT_EQ(Texture::FromRGBA(0, 1, {}, &error), nullptr);
    EXPECT_EQ(Texture::FromRGBA(1 << 20, 1, pixel, &error), nullptr);
    const std::string notPng = "GIF89a but not really";
    EXPECT_EQ(
        Texture::FromPNG({reinterpret_cast<const uint8_t*>(notPng.data()), notPng.size()}, &error),
        nullptr);
    EXPECT_FALSE(error.empty());

    std::vector<uint8_t> png;
    // 3 * 2 pixels of four bytes make the 24 that the encoder expects.
    ASSERT_TRUE(EncodePNG(Image{3, 2, std::vector<uint8_t>(24, 200)}, &png, &error));
    auto texture = Texture::FromPNG(png, &error);
    ASSERT_TRUE(texture) << error;
    EXPECT_EQ(texture->Width(), 3);
    EXPECT_EQ(texture->Height(), 2);
    // GL reserves the name 0 for no texture.
    EXPECT_NE(texture->Id(), 0u);

    // A texture kept past its window is inert: no GL call on a dead context.
    window.reset();
    EXPECT_FALSE(texture->Update(1, 1, pixel, &error));
    // The destructor also runs with the context gone.
    texture.reset();
}

TEST(Window, OnlyOneAtATimeAndReopens) {
    BOLEIA_OPEN_TEST_WINDOW(window, 64, 48);
    std::string error;
    EXPECT_EQ(testing_support::OpenTestWindow(64, 48, &error), nullptr);
    EXPECT_NE(error.find("already open"), std::string::npos) << error;
    EXPECT_NE(window->NativeHandle(), nullptr);
    // Closing the first window frees the single place, so the next open can succeed.
    window.reset();

    auto again = testing_support::OpenTestWindow(32, 32, &error);
    ASSERT_TRUE(again) << error;
    // A new canvas is needed because GL objects belong to the context they were made in.
    Canvas2D canvas;
    ASSERT_TRUE(canvas.Init(&error)) << error;
    canvas.Begin(32, 32, kRed);
    canvas.End();
    Image shot;
    ASSERT_TRUE(ReadScreen(32, 32, &shot, &error)) << error;
    // Nothing was drawn between Begin and End, so the red comes from the clear alone.
    EXPECT_EQ(shot.rgba[0], 255);
    EXPECT_EQ(shot.rgba[1], 0);
    EXPECT_FALSE(ReadScreen(0, 32, &shot, &error));
}

TEST(Window, RefusesBadSize) {
    std::string error;
    EXPECT_EQ(testing_support::OpenTestWindow(0, 10, &error), nullptr);
    EXPECT_NE(error.find("positive"), std::string::npos) << error;
}

}  // namespace
}  // namespace boleia::render

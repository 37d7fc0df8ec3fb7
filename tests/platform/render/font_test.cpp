// Font metrics, layout and word wrap without any GL context.
#include "platform/render/font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "platform/format/utf8.h"

namespace boleia::render {
namespace {

// Checks text measuring, glyph placement, rasterising and word wrap on the default font, all on
// the CPU. The tests take their font from here: a missing file is recorded as a failure that names
// the font folder, but null is still returned, so callers assert before using it. MeasureWidth is
// tested first on its own and later serves as the yardstick for the lines that WrapLines returns.
std::shared_ptr<Font> DefaultFont() {
    auto font = Font::Default();
    if (!font) ADD_FAILURE() << "DejaVuSans.ttf missing from " << BOLEIA_FONT_DIR;
    return font;
}

TEST(Font, DefaultFontsLoadOnceAndDiffer) {
    auto regular = DefaultFont(), bold = Font::DefaultBold();
    ASSERT_TRUE(regular && bold);
    // Equal shared pointers mean the same object, so the second request did not load the file
    // again.
    EXPECT_EQ(regular, Font::Default());
    EXPECT_NE(regular->Id(), bold->Id());
    EXPECT_GT(bold->MeasureWidth("Caminhão", 20), regular->MeasureWidth("Caminhão", 20));
}

TEST(Font, WidthGrowsWithEachCharacter) {
    auto font = DefaultFont();
    ASSERT_TRUE(font);
    const std::u32string text = U"Olá, Caminhão";
    std::string prefix;
    float previous = font->MeasureWidth("", 24);
    EXPECT_EQ(previous, 0.0f);
    // Steps by code point, not by byte, so a two-byte letter such as á is never measured half
    // written. The blank must add width too.
    for (char32_t cp : text) {
        Utf8Append(&prefix, cp);
        const float width = font->MeasureWidth(prefix, 24);
        EXPECT_GT(width, previous) << prefix;
        previous = width;
    }
}

TEST(Font, MetricsScaleWithPixelSize) {
    auto font = DefaultFont();
    ASSERT_TRUE(font);
    const float w16 = font->MeasureWidth("Pedágio", 16), w32 = font->MeasureWidth("Pedágio", 32);
    // The tolerance is far below a pixel, so widths must scale linearly: rounding each advance to
    // whole pixels would break this.
    EXPECT_NEAR(w32, 2 * w16, 1e-3);
    EXPECT_NEAR(font->LineHeight(32), 2 * font->LineHeight(16), 1e-3);
    // DejaVu Sans: ascent about 0.93 em, line about 1.16 em.
    EXPECT_NEAR(font->Ascent(100), 93, 2);
    EXPECT_NEAR(font->LineHeight(100), 116, 2);
    // Descent is a positive distance below the baseline, and the two together fill the line with
    // practically no extra gap.
    EXPECT_NEAR(font->Ascent(20) + font->Descent(20), font->LineHeight(20), 0.5);
}

TEST(Font, BadSizesMeasureNothing) {
    auto font = DefaultFont();
    ASSERT_TRUE(font);
    // NAN compares false with everything, so a plain check for size <= 0 would let it through, and
    // INFINITY is positive. Both need their own refusal.
    for (float size : {0.0f, -5.0f, NAN, INFINITY}) {
        EXPECT_EQ(font->MeasureWidth("abc", size), 0.0f) << size;
        EXPECT_EQ(font->LineHeight(size), 0.0f) << size;
        std::vector<PlacedGlyph> glyphs;
        font->Layout("abc", size, &glyphs);
        EXPECT_TRUE(glyphs.empty()) << size;
    }
}

TEST(Font, NewlineMeasuresTheWidestLine) {
    auto font = DefaultFont();
    ASSERT_TRUE(font);
    // The result is the maximum over the lines, not their sum, and the newline itself adds
    // nothing.
    EXPECT_FLOAT_EQ(font->MeasureWidth("Frete\nEntregar carga", 18),
                    font->MeasureWidth("Entregar carga", 18));
}

TEST(Font, LayoutFindsAccentedGlyphsAndAdvances) {
    auto font = DefaultFont();
    ASSERT_TRUE(font);
    std::vector<PlacedGlyph> glyphs;
    font->Layout("Olá, Caminhão", 20, &glyphs);
    ASSERT_EQ(glyphs.size(), 12u);  // the blank takes room but draws nothing
    for (size_t i = 0; i < glyphs.size(); ++i) {
        // Index 0 is the glyph a TrueType font shows for characters it lacks.
        EXPECT_NE(glyphs[i].glyph, 0) << "glyph " << i << " fell back to the missing box";
        if (i > 0) {
            EXPECT_GT(glyphs[i].x, glyphs[i - 1].x);
        }
        // Positions count down from the top of the text, so the first baseline lies one ascent
        // below zero.
        EXPECT_FLOAT_EQ(glyphs[i].baseline, font->Ascent(20));
    }

    // The vector still holds the 12 glyphs from before; Layout must replace them, or the size
    // would be 14.
    font->Layout("a\nb", 20, &glyphs);
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_FLOAT_EQ(glyphs[1].x, 0);
    EXPECT_FLOAT_EQ(glyphs[1].baseline - glyphs[0].baseline, font->LineHeight(20));
}

TEST(Font, RasterizesGlyphCoverage) {
    auto font = DefaultFont();
    ASSERT_TRUE(font);
    std::vector<PlacedGlyph> glyphs;
    font->Layout("ã", 32, &glyphs);
    ASSERT_EQ(glyphs.size(), 1u);
    GlyphBitmap bitmap;
    ASSERT_TRUE(font->RasterizeGlyph(glyphs[0].glyph, 32, &bitmap));
    EXPECT_GT(bitmap.width, 8);
    EXPECT_GT(bitmap.height, 16);  // the tilde reaches well above the x-height
    // The top is measured from the baseline with up as negative, so this bitmap starts more than
    // 16 pixels above it.
    EXPECT_LT(bitmap.top, -16);
    int full = 0;
    // A coverage of 255 is a fully inked pixel, so the strokes must have a solid core and not just
    // soft edges.
    for (uint8_t c : bitmap.coverage) full += c == 255;
    EXPECT_GT(full, 10);
    EXPECT_FALSE(font->RasterizeGlyph(-1, 32, &bitmap));
}

TEST(Font, LoadReportsMissingAndDamagedFiles) {
    std::string error;
    EXPECT_EQ(Font::Load("/nonexistent/Fonte.ttf", &error), nullptr);
    EXPECT_NE(error.find("/nonexistent/Fonte.ttf"), std::string::npos) << error;

    error.clear();
    // The name given here does not refer to a file; it is there to label the error.
    EXPECT_EQ(Font::FromMemory({'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't', '.', '.', '.'},
                               "junk.ttf", &error),
              nullptr);
    EXPECT_NE(error.find("junk.ttf"), std::string::npos) << error;
}

// [SECTION] Word wrap

struct WrapCase {
    const char* name;
    const char* text;
    float widthInEm;  // max width in multiples of the pixel size
    std::vector<std::string> expected;
    // GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
    // raw bytes of the struct.
    friend void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }
};

class FontWrapTest : public testing::TestWithParam<WrapCase> {};

TEST_P(FontWrapTest, SplitsIntoExpectedLines) {
    auto font = DefaultFont();
    ASSERT_TRUE(font);
    const float size = 20;
    // The limit grows with the font size: 6 em at size 20 is 120 pixels, and 0.01 em is 0.2,
    // narrower than a single letter.
    EXPECT_EQ(font->WrapLines(GetParam().text, size, GetParam().widthInEm * size),
              GetParam().expected);
}

// Together the cases fix the wrapping rules. Lines break at blanks, and blanks at a break or at
// the end of the text disappear, while leading ones stay as an indent. A newline breaks however
// much room is left, with a carriage return before it swallowed, and empty text still gives one
// empty line. A word that is too wide is cut between whole characters, and a line takes at least
// one character even if it does not fit, so wrapping always moves forward.
INSTANTIATE_TEST_SUITE_P(
    Cases, FontWrapTest,
    testing::Values(WrapCase{"FitsOnOneLine", "Olá, Caminhão", 100, {"Olá, Caminhão"}},
                    WrapCase{"WrapsAtSpaces", "Pagamento de Multa", 6, {"Pagamento", "de Multa"}},
                    WrapCase{"DropsBlanksAtWrap", "Pagamento    de", 6, {"Pagamento", "de"}},
                    WrapCase{"NewlineAlwaysBreaks", "Frete\nEntregue", 100, {"Frete", "Entregue"}},
                    WrapCase{
                        "CarriageReturnNewline", "Frete\r\nEntregue", 100, {"Frete", "Entregue"}},
                    WrapCase{"EmptyParagraphKept", "a\n\nb", 100, {"a", "", "b"}},
                    WrapCase{"EmptyText", "", 100, {""}},
                    WrapCase{"TrailingBlanksDropped", "Frete   ", 100, {"Frete"}},
                    WrapCase{"IndentKept", "  Frete", 100, {"  Frete"}},
                    WrapCase{"LongWordBroken", "Caminhãozão", 3, {"Cami", "nhão", "zão"}},
                    WrapCase{"TinyWidthOneCharPerLine", "ção", 0.01f, {"ç", "ã", "o"}}),
    [](const testing::TestParamInfo<WrapCase>& info) { return info.param.name; });

TEST(FontWrap, EveryLineFitsAndNoWordIsLost) {
    auto font = DefaultFont();
    ASSERT_TRUE(font);
    const std::string text =
        "Leve a carga de soja até o depósito de São Paulo antes do anoitecer e receba o "
        "pagamento em reais, com bônus por não danificar o reboque.";
    // The narrowest width forces words to be cut, while the others leave room for whole words, so
    // both ways of breaking are covered.
    for (float width : {60.0f, 120.0f, 200.0f, 333.0f}) {
        const auto lines = font->WrapLines(text, 16, width);
        std::string joined;
        for (const auto& line : lines) {
            EXPECT_LE(font->MeasureWidth(line, 16), width) << line;
            EXPECT_FALSE(line.empty());
            EXPECT_NE(line.front(), ' ');
            EXPECT_NE(line.back(), ' ');
            // WrapLines drops the blank at a break, so one is put back between lines.
            if (!joined.empty()) joined += ' ';
            joined += line;
        }
        if (width >= 120) {  // every word fits whole, so lines rejoin to the text
            EXPECT_EQ(joined, text) << "width " << width;
        } else {  // long words were broken: the same characters in the same order
            // Here the loop also put blanks inside broken words. Removing them from both strings
            // leaves just the characters and their order to compare.
            std::erase(joined, ' ');
            std::string compact = text;
            std::erase(compact, ' ');
            EXPECT_EQ(joined, compact);
        }
        if (width < 200) {
            EXPECT_GT(lines.size(), 2u);
        }
    }
}

}  // namespace
}  // namespace boleia::render

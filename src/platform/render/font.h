// Font: a TrueType face on the CPU side (stb_truetype). Measures, wraps and lays out UTF-8
// text and rasterises glyphs; needs no GL, so headless UI layout uses the same numbers as the
// screen. Sizes are pixels per em (the usual "font size"), not line heights.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace boleia::render {

// One glyph of laid-out text. Positions are relative to the text block's top-left corner.
struct PlacedGlyph {
    int glyph;       // glyph index in the font
    float x;         // pen position (left of the glyph's advance box)
    float baseline;  // y of the line's baseline
};

// A glyph's coverage, one byte per pixel (0 empty, 255 full), rows top to bottom.
struct GlyphBitmap {
    int width = 0, height = 0;
    int left = 0,
        top = 0;  // offset of the bitmap's top-left from the pen on the baseline (top < 0 above)
    std::vector<uint8_t> coverage;
};

class Font {
public:
    // Reads a .ttf/.otf file (the first face of a collection). Null with *error on failure.
    static std::shared_ptr<Font> Load(const std::filesystem::path& ttf, std::string* error);
    static std::shared_ptr<Font> FromMemory(std::vector<uint8_t> ttf, std::string name,
                                            std::string* error);
    // DejaVu Sans (regular and bold) from the system font folder, loaded once per process.
    // Null, with an error logged, if the font file is missing.
    static std::shared_ptr<Font> Default();
    static std::shared_ptr<Font> DefaultBold();

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    uint64_t Id() const { return id_; }  // unique per loaded font, never reused (atlas key)
    const std::string& Name() const { return name_; }

    // Width of the widest line ('\n' starts a new line), kerning included. 0 for size <= 0.
    float MeasureWidth(std::string_view utf8, float pixelSize) const;
    float LineHeight(float pixelSize) const;  // baseline to baseline
    float Ascent(float pixelSize) const;      // top of the line box to the baseline
    float Descent(float pixelSize) const;     // baseline to the bottom of the line box (> 0)

    // Splits text into lines that fit maxWidth: word wrap at spaces, '\n' always breaks,
    // a word wider than the line is broken between characters. Spaces at a wrap point and at
    // the end of a paragraph are dropped; each line holds at least one character, so even a
    // tiny width makes progress. An empty paragraph gives an empty line.
    // Cost: measures each candidate line, so O(words x line length); meant for UI texts.
    std::vector<std::string> WrapLines(std::string_view utf8, float pixelSize,
                                       float maxWidth) const;

    // Places each visible glyph; clears *out first. Control characters take no room, a tab
    // is four spaces wide. The same pen walk as MeasureWidth, so drawing matches measuring.
    void Layout(std::string_view utf8, float pixelSize, std::vector<PlacedGlyph>* out) const;

    // Rasterises one glyph at pixelSize; false (and an empty bitmap) for a blank glyph.
    bool RasterizeGlyph(int glyph, float pixelSize, GlyphBitmap* out) const;

private:
    struct Face;
    explicit Font(std::unique_ptr<Face> face, std::string name);

    // Walks the pen over the text; calls onGlyph(glyph, x, line) for visible glyphs and
    // returns the widest line's width, in font units.
    template <typename OnGlyph>
    float Walk(std::string_view utf8, OnGlyph&& onGlyph) const;

    std::unique_ptr<Face> face_;
    std::string name_;
    uint64_t id_;
};

}  // namespace boleia::render

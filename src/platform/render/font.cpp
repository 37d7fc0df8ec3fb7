// Font: TrueType metrics, layout, word wrap and glyph rasterisation with stb_truetype.
#include "platform/render/font.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>

#include "platform/core/log.h"
#include "platform/format/utf8.h"

namespace boleia::render {
namespace {

constexpr uintmax_t kMaxFontBytes = 64u << 20;  // far above any real font; guards bad paths
constexpr char32_t kCachedCodePoints = 0x250;   // Latin-1 and Latin Extended-A/B: Portuguese

// Ids start at 1, and the atomic increment gives fonts loaded on different threads different ids.
std::atomic<uint64_t> g_nextFontId{1};

// Only ASCII blanks count, so this can be asked of single UTF-8 bytes: the bytes of a multi-byte
// character are 0x80 or above and never match. A no-break space therefore does not split a word.
bool IsSpace(char32_t cp) {
    return cp == ' ' || cp == '\t';
}

// Also turns away NaN and infinity, which would otherwise spread through the scales. Measuring
// then gives 0 and Layout gives no glyphs.
bool ValidSize(float pixelSize) {
    return std::isfinite(pixelSize) && pixelSize > 0;
}

}  // namespace

// The parsed font. info points into data, so data must not be resized or replaced once
// stbtt_InitFont has run.
struct Font::Face {
    std::vector<uint8_t> data;  // stb_truetype reads the font in place: keep it alive
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0;  // font units; descent is negative
    float emScale = 0;                         // pixels per font unit at 1 pixel per em

    // Unscaled values in font units, so one entry serves all pixel sizes. Glyph 0 is the font's
    // missing-character glyph.
    struct Metric {
        int glyph = 0;
        int advance = 0;
    };
    std::vector<Metric> cache;  // by code point below kCachedCodePoints

    // Code points below the limit come straight from the cache, which FromMemory must have filled;
    // higher ones search the font's tables on each call.
    Metric Lookup(char32_t cp) const {
        if (cp < kCachedCodePoints) return cache[cp];
        Metric m;
        m.glyph = stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
        int lsb = 0;
        stbtt_GetGlyphHMetrics(&info, m.glyph, &m.advance, &lsb);
        return m;
    }
};

Font::Font(std::unique_ptr<Face> face, std::string name)
    : face_(std::move(face)), name_(std::move(name)), id_(g_nextFontId++) {}

Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::filesystem::path& ttf, std::string* error) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(ttf, ec);
    if (ec || size == 0 || size > kMaxFontBytes) {
        if (error)
            *error = "font " + ttf.string() + (ec ? ": " + ec.message() : ": not a font file");
        return nullptr;
    }
    std::vector<uint8_t> bytes(size);
    std::ifstream in(ttf, std::ios::binary);
    // One test covers both failures: a file that did not open and one that yields fewer than size
    // bytes.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        if (error) *error = "font " + ttf.string() + ": could not be read";
        return nullptr;
    }
    return FromMemory(std::move(bytes), ttf.filename().string(), error);
}

// The bytes move into the heap-allocated Face before stb_truetype sees them, because
// stbtt_InitFont keeps the pointer. Handing the unique_ptr on to the Font later does not move the
// Face, so that pointer stays good.
std::shared_ptr<Font> Font::FromMemory(std::vector<uint8_t> ttf, std::string name,
                                       std::string* error) {
    auto face = std::make_unique<Face>();
    face->data = std::move(ttf);
    // stb_truetype trusts the tables it is given; checking the header and the first face's
    // offset keeps obviously wrong files (an image, a truncated download) out.
    const int offset =
        face->data.size() >= 12 ? stbtt_GetFontOffsetForIndex(face->data.data(), 0) : -1;
    if (offset < 0 || !stbtt_InitFont(&face->info, face->data.data(), offset)) {
        if (error) *error = "font " + name + ": not a TrueType/OpenType font";
        return nullptr;
    }
    stbtt_GetFontVMetrics(&face->info, &face->ascent, &face->descent, &face->lineGap);
    // Taken at 1 pixel per em so that a size only needs one multiplication. With 2048 units per em
    // this is 1/2048, and an advance of 1024 units at 16 pixels becomes 8 pixels.
    face->emScale = stbtt_ScaleForMappingEmToPixels(&face->info, 1.0f);
    // Written as a negated comparison so that NaN fails too. An ascent at or below the descent
    // would make the glyph height zero or negative.
    if (!(face->emScale > 0) || face->ascent <= face->descent) {
        if (error) *error = "font " + name + ": has no usable metrics";
        return nullptr;
    }
    face->cache.resize(kCachedCodePoints);
    for (char32_t cp = 0; cp < kCachedCodePoints; ++cp) {
        Face::Metric& m = face->cache[cp];
        m.glyph = stbtt_FindGlyphIndex(&face->info, static_cast<int>(cp));
        int lsb = 0;
        stbtt_GetGlyphHMetrics(&face->info, m.glyph, &m.advance, &lsb);
    }
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<Font>(new Font(std::move(face), std::move(name)));
}

namespace {
std::shared_ptr<Font> LoadSystemFont(const char* file) {
    std::string error;
    auto font = Font::Load(std::filesystem::path(BOLEIA_FONT_DIR) / file, &error);
    if (!font) Log::Error("[RENDER] default font missing: " + error);
    return font;
}
}  // namespace

std::shared_ptr<Font> Font::Default() {
    // The static is initialised once, even with several threads calling. A null from a failed load
    // is kept as well, so the error is logged once and the file is not tried again.
    static const std::shared_ptr<Font> font = LoadSystemFont("DejaVuSans.ttf");
    return font;
}

std::shared_ptr<Font> Font::DefaultBold() {
    static const std::shared_ptr<Font> font = LoadSystemFont("DejaVuSans-Bold.ttf");
    return font;
}

// Works in font units throughout; callers scale the results. Measuring and layout thus share the
// same pen positions and kerning at any pixel size.
template <typename OnGlyph>
float Font::Walk(std::string_view utf8, OnGlyph&& onGlyph) const {
    const Face& f = *face_;
    const int spaceAdvance = f.Lookup(' ').advance;
    float pen = 0, widest = 0;
    int line = 0;
    int previous = -1;  // glyph before the pen, for kerning; -1 after a break
    size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t cp = Utf8Next(utf8, &pos);
        if (cp == '\n') {
            // Records the finished line before the pen returns to 0. The last line has no '\n' and
            // is counted by the return instead.
            widest = std::max(widest, pen);
            pen = 0, previous = -1, ++line;
            continue;
        }
        if (cp == '\t') {
            pen += 4.0f * spaceAdvance;
            previous = -1;
            continue;
        }
        // A '\r' ends up here too. previous is left alone, so the glyphs on either side of a
        // skipped character are still kerned as neighbours.
        if (cp < 0x20 || cp == 0x7F) continue;  // other control characters take no room
        const Face::Metric m = f.Lookup(cp);
        // Kerning goes in before onGlyph so the glyph's own position includes it: after an advance
        // of 1300 with a kern of -100, the next glyph sits at 1200.
        if (previous >= 0) pen += stbtt_GetGlyphKernAdvance(&f.info, previous, m.glyph);
        onGlyph(m.glyph, pen, line);
        pen += m.advance;
        previous = m.glyph;
    }
    return std::max(widest, pen);
}

float Font::MeasureWidth(std::string_view utf8, float pixelSize) const {
    if (!ValidSize(pixelSize)) return 0;
    return Walk(utf8, [](int, float, int) {}) * face_->emScale * pixelSize;
}

float Font::LineHeight(float pixelSize) const {
    if (!ValidSize(pixelSize)) return 0;
    // descent is negative, so subtracting it adds its size: 1900 - (-500) + 0 is 2400 units, or
    // 18.75 pixels at 16 pixels per em with 2048 units per em.
    return (face_->ascent - face_->descent + face_->lineGap) * face_->emScale * pixelSize;
}

float Font::Ascent(float pixelSize) const {
    if (!ValidSize(pixelSize)) return 0;
    return face_->ascent * face_->emScale * pixelSize;
}

float Font::Descent(float pixelSize) const {
    if (!ValidSize(pixelSize)) return 0;
    return -face_->descent * face_->emScale * pixelSize;
}

void Font::Layout(std::string_view utf8, float pixelSize, std::vector<PlacedGlyph>* out) const {
    out->clear();
    if (!ValidSize(pixelSize)) return;
    const float scale = face_->emScale * pixelSize;
    const float ascent = Ascent(pixelSize), lineHeight = LineHeight(pixelSize);
    Walk(utf8, [&](int glyph, float x, int line) {
        // Spaces and other blank glyphs produce no entry, but Walk has already counted their
        // advance, so what follows keeps its place.
        if (stbtt_IsGlyphEmpty(&face_->info, glyph)) return;
        out->push_back({glyph, x * scale, ascent + static_cast<float>(line) * lineHeight});
    });
}

bool Font::RasterizeGlyph(int glyph, float pixelSize, GlyphBitmap* out) const {
    *out = GlyphBitmap{};
    if (!ValidSize(pixelSize) || glyph < 0 || glyph >= face_->info.numGlyphs) return false;
    const float scale = face_->emScale * pixelSize;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The box is in whole pixels relative to the pen, with y growing downwards, so y0 is negative
    // for a glyph that rises above the baseline.
    stbtt_GetGlyphBitmapBox(&face_->info, glyph, scale, scale, &x0, &y0, &x1, &y1);
    if (x1 <= x0 || y1 <= y0) return false;
    out->width = x1 - x0, out->height = y1 - y0;
    out->left = x0, out->top = y0;
    out->coverage.assign(static_cast<size_t>(out->width) * out->height, 0);
    // The stride equals the width, so rows are packed without padding; GlyphAtlas relies on this
    // when it uploads the bitmap.
    stbtt_MakeGlyphBitmap(&face_->info, out->coverage.data(), out->width, out->height, out->width,
                          scale, scale, glyph);
    return true;
}

// [SECTION] Word wrap

namespace {

// Both views point into the text given to WrapLines and are only good while that text lives.
struct Token {
    std::string_view spaces;  // the blanks before the word
    std::string_view word;
};

// Splits one paragraph (no '\n') into words, each with the blanks in front of it.
std::vector<Token> Tokenize(std::string_view paragraph) {
    std::vector<Token> tokens;
    size_t pos = 0;
    while (pos < paragraph.size()) {
        const size_t spacesStart = pos;
        while (pos < paragraph.size() && IsSpace(static_cast<unsigned char>(paragraph[pos]))) ++pos;
        const size_t wordStart = pos;
        while (pos < paragraph.size() && !IsSpace(static_cast<unsigned char>(paragraph[pos])))
            ++pos;
        if (wordStart == pos) break;  // only blanks remain: dropped at the paragraph's end
        tokens.push_back({paragraph.substr(spacesStart, wordStart - spacesStart),
                          paragraph.substr(wordStart, pos - wordStart)});
    }
    return tokens;
}

}  // namespace

// Greedy wrap: each word joins the current line if the result fits, otherwise it starts a new one.
// With 10-pixel characters and maxWidth 45, "ab cdefghij k" gives "ab", "cdef", "ghij", "k".
std::vector<std::string> Font::WrapLines(std::string_view utf8, float pixelSize,
                                         float maxWidth) const {
    std::vector<std::string> lines;
    // An invalid pixelSize measures as 0, so with a maxWidth of 0 or more only '\n' breaks lines.
    auto fits = [&](std::string_view s) { return MeasureWidth(s, pixelSize) <= maxWidth; };

    size_t start = 0;
    while (true) {
        size_t end = utf8.find('\n', start);
        std::string_view paragraph = utf8.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Drops the '\r' of a CRLF line end so that it does not stay in the returned line.
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);

        std::string line;
        bool lineStarted = false;  // false at a paragraph's start and after each wrap
        bool paragraphStart = true;
        for (const Token& token : Tokenize(paragraph)) {
            // Leading blanks of a paragraph are indentation and stay; blanks at a wrap go.
            std::string candidate = line;
            if (lineStarted || paragraphStart) candidate.append(token.spaces);
            candidate.append(token.word);
            if (fits(candidate)) {
                line = std::move(candidate);
                lineStarted = true;
                paragraphStart = false;
                continue;
            }
            // The candidate is discarded together with its blanks; only token.word is used from
            // here on, which is how blanks at a wrap disappear.
            if (lineStarted) {
                lines.push_back(std::move(line));
                line.clear();
            }
            paragraphStart = false;
            // The word alone: break it between characters while it is still too wide.
            std::string_view rest = token.word;
            while (!fits(std::string(line) + std::string(rest))) {
                std::string piece = line;
                size_t pos = 0, taken = 0;
                while (pos < rest.size()) {
                    size_t next = pos;
                    Utf8Next(rest, &next);
                    std::string trial = piece;
                    trial.append(rest.substr(pos, next - pos));
                    // The first character is taken even if it is too wide, otherwise pos would
                    // stay 0 and the outer loop would never end. With maxWidth 0, "abc" becomes
                    // "a", "b", "c".
                    if (taken > 0 && !fits(trial)) break;
                    piece = std::move(trial);
                    pos = next;
                    ++taken;
                }
                // Happens when a single character is left that does not fit by itself. piece is
                // dropped here because rest still holds that character and is appended below.
                if (pos >= rest.size()) break;  // the last piece went in after all
                lines.push_back(std::move(piece));
                line.clear();
                // pos was set by Utf8Next, so the cut falls between characters and not inside a
                // multi-byte sequence.
                rest.remove_prefix(pos);
            }
            line.append(rest);
            lineStarted = true;
        }
        // Runs even when the paragraph had no words, which gives the empty line for "" and for a
        // trailing '\n'.
        lines.push_back(std::move(line));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace boleia::render

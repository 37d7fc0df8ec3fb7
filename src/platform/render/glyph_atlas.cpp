// GlyphAtlas: rasterises glyphs on demand and packs them into R8 atlas pages (shelf packing).
#include "platform/render/glyph_atlas.h"

#include <algorithm>
#include <cmath>

#include "platform/render/gl.h"

namespace boleia::render {
namespace {

// Common UI sizes land exactly on a bucket; in between, text is at most ~20% downscaled.
constexpr int kBuckets[] = {8,  10, 12, 14, 16, 18, 20, 22,  24,  28,  32,  36,
                            40, 48, 56, 64, 72, 80, 96, 112, 128, 160, 192, 256};
constexpr int kPadding = 1;  // empty pixels around each glyph so linear filtering never bleeds

}  // namespace

// Picks the smallest bucket that is not below the size, so glyphs are shrunk when drawn: 17 gives
// 18 and 30 gives 32. Above 256 the last bucket is used and glyphs have to be enlarged.
int GlyphBucketSize(float pixelSize) {
    for (int bucket : kBuckets)
        if (pixelSize <= static_cast<float>(bucket)) return bucket;
    return kBuckets[std::size(kBuckets) - 1];
}

// Texture names mean something only in the context that made them; in a later context the same
// numbers could belong to other textures.
GlyphAtlas::~GlyphAtlas() {
    if (!pages_.empty() && context_ == gl::ContextGeneration())
        gl::api.DeleteTextures(static_cast<GLsizei>(pages_.size()), pages_.data());
}

// Starts an empty page and makes it the one being filled. Space left on earlier pages is not used
// again, since Place only looks at the current shelf.
void GlyphAtlas::AddPage() {
    if (pages_.empty()) context_ = gl::ContextGeneration();
    GLuint id = 0;
    gl::api.GenTextures(1, &id);
    gl::api.BindTexture(GL_TEXTURE_2D, id);
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Zeroed explicitly: a new texture's contents are undefined and the padding must be empty.
    std::vector<uint8_t> zeros(static_cast<size_t>(kPageSize) * kPageSize, 0);
    gl::api.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::api.TexImage2D(GL_TEXTURE_2D, 0, GL_R8, kPageSize, kPageSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                       zeros.data());
    gl::api.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl::api.BindTexture(GL_TEXTURE_2D, 0);
    pages_.push_back(id);
    shelfX_ = shelfY_ = shelfHeight_ = 0;
}

// Reserves the glyph plus its padding and returns the corner inside that padding. On a fresh page
// a 10 x 12 glyph takes 12 x 14 and lands at (1, 1); the next one on that shelf starts at x = 13.
bool GlyphAtlas::Place(int width, int height, int* x, int* y) {
    const int w = width + 2 * kPadding, h = height + 2 * kPadding;
    // Rejected before any page is made, because a new page would not help a glyph larger than a
    // whole page.
    if (w > kPageSize || h > kPageSize) return false;
    if (pages_.empty()) AddPage();
    if (shelfX_ + w > kPageSize) {  // next shelf
        shelfY_ += shelfHeight_;
        shelfX_ = 0, shelfHeight_ = 0;
    }
    // Must follow the shelf change, which may have moved shelfY_ down. AddPage resets the cursors,
    // so the glyph then goes to the new page's corner.
    if (shelfY_ + h > kPageSize) AddPage();
    *x = shelfX_ + kPadding, *y = shelfY_ + kPadding;
    shelfX_ += w;
    shelfHeight_ = std::max(shelfHeight_, h);
    return true;
}

const AtlasGlyph& GlyphAtlas::Get(const Font& font, int bucket, int glyph) {
    const Key key{font.Id(), bucket, glyph};
    auto found = glyphs_.find(key);
    if (found != glyphs_.end()) return found->second;

    AtlasGlyph entry;
    int x = 0, y = 0;
    // If either step fails, entry keeps its defaults.
    if (font.RasterizeGlyph(glyph, static_cast<float>(bucket), &scratch_) &&
        Place(scratch_.width, scratch_.height, &x, &y)) {
        // Read after Place, which may have added a page; the glyph is on the last one.
        entry.page = static_cast<int>(pages_.size()) - 1;
        entry.width = scratch_.width, entry.height = scratch_.height;
        entry.left = scratch_.left, entry.top = scratch_.top;
        const float inv = 1.0f / kPageSize;
        entry.u0 = x * inv, entry.v0 = y * inv;
        entry.u1 = (x + entry.width) * inv, entry.v1 = (y + entry.height) * inv;
        gl::api.BindTexture(GL_TEXTURE_2D, pages_.back());
        // Coverage rows are packed bytes. With the default alignment of 4, GL would expect the
        // rows of a 5-pixel-wide glyph 8 bytes apart and skew the image.
        gl::api.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl::api.TexSubImage2D(GL_TEXTURE_2D, 0, x, y, entry.width, entry.height, GL_RED,
                              GL_UNSIGNED_BYTE, scratch_.coverage.data());
        gl::api.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gl::api.BindTexture(GL_TEXTURE_2D, 0);
    }
    // Blank and failed glyphs are stored too, so they are not rasterised again on the next
    // request.
    return glyphs_.emplace(key, entry).first->second;
}

}  // namespace boleia::render

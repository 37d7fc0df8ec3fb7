// GlyphAtlas: glyphs rasterised on first use and packed into shared single-channel atlas
// pages (private to the canvas). Glyphs are kept per font and per bucket size, so text drawn
// at 17 px reuses the 18 px glyphs scaled down a little instead of rasterising a new set.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/render/font.h"

namespace boleia::render {

// The rasterised size used for a requested pixel size: the smallest bucket at or above it,
// capped at the largest bucket (bigger text is scaled up from it).
int GlyphBucketSize(float pixelSize);

struct AtlasGlyph {
    int page = -1;  // -1: a blank glyph, nothing to draw
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    int width = 0, height = 0;  // bitmap size at the bucket size, pixels
    int left = 0, top = 0;      // offset from the pen on the baseline, bucket pixels
};

class GlyphAtlas {
public:
    static constexpr int kPageSize = 1024;  // pixels a side; 1 MiB of GPU memory per page

    GlyphAtlas() = default;
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // The glyph at the bucket size, rasterised and uploaded the first time it is asked for.
    // Needs the GL context current. The reference stays valid until the atlas is destroyed.
    const AtlasGlyph& Get(const Font& font, int bucket, int glyph);
    uint32_t PageTexture(int page) const { return pages_[page]; }
    int PageCount() const { return static_cast<int>(pages_.size()); }
    size_t GlyphCount() const { return glyphs_.size(); }

private:
    struct Key {
        uint64_t font;
        int bucket, glyph;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return std::hash<uint64_t>()(k.font * 0x9E3779B97F4A7C15ull ^
                                         (static_cast<uint64_t>(k.bucket) << 32) ^
                                         static_cast<uint32_t>(k.glyph));
        }
    };

    bool Place(int width, int height, int* x, int* y);  // shelf packing in the last page
    void AddPage();

    std::unordered_map<Key, AtlasGlyph, KeyHash> glyphs_;
    std::vector<uint32_t> pages_;  // GL texture names
    uint64_t context_ = 0;
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;  // packing cursor in the last page
    GlyphBitmap scratch_;
};

}  // namespace boleia::render

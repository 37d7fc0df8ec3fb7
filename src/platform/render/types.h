// Plain value types shared by the 2D canvas and the UI that draws with it.
#pragma once

#include <algorithm>

#include "platform/core/math.h"

namespace boleia::render {

// Straight (not premultiplied) RGBA, each channel 0..1; the engine's colour type.
using Color = boleia::Color;

// An axis-aligned rectangle in window pixels: x, y is the top-left corner.
struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;

    float Right() const { return x + w; }
    float Bottom() const { return y + h; }
    bool Empty() const { return !(w > 0 && h > 0); }  // also true for NaN sizes
    bool Contains(glm::vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }

    // The overlap of two rectangles; an empty rectangle (w or h 0) when they do not meet.
    static Rect Intersect(const Rect& a, const Rect& b) {
        float left = std::max(a.x, b.x), top = std::max(a.y, b.y);
        float right = std::min(a.Right(), b.Right()), bottom = std::min(a.Bottom(), b.Bottom());
        return {left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top)};
    }
};

}  // namespace boleia::render

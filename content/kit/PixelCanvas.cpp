// PixelCanvas: clipped pixel writes, filled rectangles and discs on an RGBA picture.
#include "content/kit/PixelCanvas.h"

#include <algorithm>
#include <cmath>

namespace boleia::kit {

namespace {
// Clamping first keeps the cast within a byte. 0.5 gives 127, and 255 needs a full 1.
uint8_t Channel(float v) {
    return uint8_t(std::clamp(v, 0.f, 1.f) * 255);
}
}  // namespace

Rgba8::Rgba8(const Color& c) : r(Channel(c.r)), g(Channel(c.g)), b(Channel(c.b)), a(Channel(c.a)) {}

PixelCanvas::PixelCanvas(int width, int height) {
    image_.width = width;
    image_.height = height;
    // Widening before multiplying keeps the byte count out of int arithmetic.
    image_.rgba.assign(size_t(width) * size_t(height) * 4, 0);
}

void PixelCanvas::Put(int x, int y, Rgba8 c) {
    if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) return;
    // Four bytes a pixel, row by row: in a picture 10 wide, (3, 2) starts at byte 92.
    uint8_t* p = &image_.rgba[(size_t(y) * size_t(image_.width) + size_t(x)) * 4];
    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
}

void PixelCanvas::FillRect(int x0, int y0, int x1, int y1, Rgba8 c) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) Put(x, y, c);
}

void PixelCanvas::FillDisc(float cx, float cy, float radius, Rgba8 c) {
    // The bounds are a rough box; the distance test shapes the disc. Centre (5.5, 5.5) with radius
    // 1 visits 4 to 6 each way and fills a five-pixel cross.
    for (int y = int(cy - radius); y <= int(cy + radius); ++y)
        for (int x = int(cx - radius); x <= int(cx + radius); ++x)
            if (std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy) <= radius) Put(x, y, c);
}

}  // namespace boleia::kit

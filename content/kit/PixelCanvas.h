// PixelCanvas: the small pictures the builders draw pixel by pixel (vehicle and cargo icons,
// button pictures): RGBA, 8 bits a channel, rows from the top, transparent to start with.
// Whatever falls outside the picture is dropped.
#pragma once

#include <cstdint>

#include "platform/core/math.h"
#include "platform/render/image.h"

namespace boleia::kit {

struct Rgba8 {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    Rgba8() = default;
    Rgba8(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255)
        : r(red), g(green), b(blue), a(alpha) {}
    // Each channel clamped to 0..1 and scaled to 0..255, the fraction dropped.
    Rgba8(const Color& c);  // implicit: a colour serves wherever a pixel is asked for
};

class PixelCanvas {
public:
    PixelCanvas(int width, int height);

    void Put(int x, int y, Rgba8 color);
    // The pixels x0 <= x < x1, y0 <= y < y1.
    void FillRect(int x0, int y0, int x1, int y1, Rgba8 color);
    // The pixels whose centres lie within `radius` of (cx, cy); pixel (x, y) is centred at
    // (x + 0.5, y + 0.5), so an integer disc around pixel (i, j) has its centre at i + 0.5.
    void FillDisc(float cx, float cy, float radius, Rgba8 color);

    int width() const { return image_.width; }
    int height() const { return image_.height; }
    const render::Image& image() const { return image_; }
    render::Image TakeImage() { return std::move(image_); }

private:
    render::Image image_;
};

}  // namespace boleia::kit

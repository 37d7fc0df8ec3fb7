// Tab pictures drawn pixel by pixel on a 64x64 canvas.
#include "content/scenes/TabIcons.h"

#include <cmath>

#include "content/kit/PixelCanvas.h"

namespace boleia {

namespace {

constexpr int kSize = 64;
const kit::Rgba8 kInk{255, 255, 255, 255};
const kit::Rgba8 kHole{0, 0, 0, 0};

void House(kit::PixelCanvas& p) {
    for (int y = 8; y < 32; ++y) {  // the roof: a triangle widening downwards
        int half = (y - 8) + 4;
        p.FillRect(32 - half, y, 32 + half, y + 1, kInk);
    }
    p.FillRect(14, 32, 50, 56, kInk);
    p.FillRect(27, 40, 37, 56, kHole);  // the door
}

void Truck(kit::PixelCanvas& p) {
    p.FillRect(4, 16, 40, 44, kInk);    // the box
    p.FillRect(42, 24, 60, 44, kInk);   // the cab
    p.FillRect(46, 28, 56, 35, kHole);  // its window
    for (float x : {14.f, 30.f, 50.f}) {
        p.FillDisc(x, 47, 7, kInk);
        p.FillDisc(x, 47, 3, kHole);
    }
}

void Banknote(kit::PixelCanvas& p) {
    p.FillRect(4, 16, 60, 48, kInk);
    p.FillRect(8, 20, 56, 44, kHole);
    p.FillRect(11, 23, 53, 41, kInk);
    p.FillDisc(32, 32, 7, kHole);
}

void Cog(kit::PixelCanvas& p) {
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            float dx = float(x) + 0.5f - 32, dy = float(y) + 0.5f - 32;
            float r = std::sqrt(dx * dx + dy * dy);
            float angle = std::atan2(dy, dx);
            bool tooth = std::cos(angle * 8) > 0.3f;  // eight teeth
            if (r >= 9 && (r <= 20 || (tooth && r <= 28))) p.Put(x, y, kInk);
        }
}

}  // namespace

std::shared_ptr<render::Texture> MakeTabIcon(int tab) {
    kit::PixelCanvas picture(kSize, kSize);
    switch (tab) {
        case 0:
            House(picture);
            break;
        case 1:
            Truck(picture);
            break;
        case 2:
            Banknote(picture);
            break;
        case 3:
            Cog(picture);
            break;
        default:
            return nullptr;
    }
    std::string error;  // headless: no texture, the tab keeps a plain tinted square
    return render::Texture::FromRGBA(kSize, kSize, picture.image().rgba, &error);
}

}  // namespace boleia

// Drawing the cargo icons pixel by pixel: a rounded tile and a few simple shapes per kind.
#include "content/freight/CargoIcons.h"

#include <algorithm>
#include <cmath>

namespace boleia::content {

namespace {

using TipoCarga = SistemaFrete::TipoCarga;

struct Rgb {
    uint8_t r, g, b;
};

struct Canvas {
    render::Image& img;
    void Put(int x, int y, Rgb c) {
        if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
        uint8_t* p = &img.rgba[size_t(y * img.width + x) * 4];
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
    }
    void Rect(int x0, int y0, int x1, int y1, Rgb c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) Put(x, y, c);
    }
    void Disc(float cx, float cy, float r, Rgb c) {
        for (int y = int(cy - r); y <= int(cy + r); ++y)
            for (int x = int(cx - r); x <= int(cx + r); ++x)
                if (std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy) <= r) Put(x, y, c);
    }
};

Rgb TileColor(TipoCarga t) {
    switch (t) {
        case TipoCarga::Graos:
            return {222, 176, 60};
        case TipoCarga::Verdura:
            return {76, 160, 70};
        case TipoCarga::Carne:
            return {190, 60, 60};
        case TipoCarga::Bebidas:
            return {60, 120, 200};
        case TipoCarga::Madeira:
            return {130, 90, 50};
        case TipoCarga::Cacamba:
            return {120, 120, 120};
        case TipoCarga::Passageiros:
            return {40, 150, 150};
        case TipoCarga::Caixas:
            return {200, 130, 50};
    }
    return {128, 128, 128};
}

void DrawLoad(Canvas& c, TipoCarga t) {
    const Rgb white{245, 245, 240}, dark{50, 40, 30};
    switch (t) {
        case TipoCarga::Graos:  // a heap of grain
            for (int y = 0; y < 24; ++y)
                c.Rect(32 - y - 4, 46 - y, 32 + y + 4, 47 - y, {250, 226, 140});
            c.Rect(10, 46, 54, 50, dark);
            break;
        case TipoCarga::Verdura:  // three heads of lettuce
            for (float x : {20.f, 32.f, 44.f}) c.Disc(x, 38, 10, {180, 230, 120});
            c.Rect(10, 46, 54, 50, dark);
            break;
        case TipoCarga::Carne:  // a leg of meat with its bone
            c.Disc(28, 34, 13, {250, 190, 180});
            c.Rect(38, 40, 52, 45, white);
            c.Disc(52, 40, 3, white), c.Disc(52, 46, 3, white);
            break;
        case TipoCarga::Bebidas:  // two bottles
            for (int x : {20, 36}) {
                c.Rect(x, 28, x + 10, 50, {200, 230, 255});
                c.Rect(x + 3, 16, x + 7, 28, {200, 230, 255});
            }
            break;
        case TipoCarga::Madeira:  // three log ends
            for (auto [x, y] : {std::pair{22.f, 42.f}, {42.f, 42.f}, {32.f, 26.f}}) {
                c.Disc(x, y, 9, {230, 190, 130});
                c.Disc(x, y, 3, dark);
            }
            break;
        case TipoCarga::Cacamba:  // a skip with rubble
            c.Rect(12, 34, 52, 50, {240, 170, 40});
            for (auto [x, y] : {std::pair{20.f, 32.f}, {30.f, 28.f}, {42.f, 31.f}})
                c.Disc(x, y, 6, {90, 80, 70});
            break;
        case TipoCarga::Passageiros:  // two people
            for (float x : {24.f, 40.f}) {
                c.Disc(x, 22, 6, white);
                c.Rect(int(x) - 8, 30, int(x) + 8, 50, white);
            }
            break;
        case TipoCarga::Caixas:  // stacked crates
            c.Rect(12, 32, 30, 50, {240, 210, 150});
            c.Rect(34, 32, 52, 50, {240, 210, 150});
            c.Rect(22, 14, 42, 32, {250, 225, 170});
            c.Rect(12, 40, 52, 42, dark);
            break;
    }
}

}  // namespace

std::shared_ptr<render::Image> MakeCargoIcon(SistemaFrete::TipoCarga tipo, TipoCaminhao veiculo) {
    auto img = std::make_shared<render::Image>();
    img->width = img->height = kCargoIconSide;
    img->rgba.assign(size_t(kCargoIconSide * kCargoIconSide * 4), 0);
    Canvas c{*img};
    const Rgb tile = TileColor(tipo);
    // A tile with rounded corners; outside them stays transparent.
    for (int y = 0; y < kCargoIconSide; ++y)
        for (int x = 0; x < kCargoIconSide; ++x) {
            float dx = std::max({0.f, 10.f - float(x), float(x) - 53.f});
            float dy = std::max({0.f, 10.f - float(y), float(y) - 53.f});
            if (std::hypot(dx, dy) <= 10.f) c.Put(x, y, tile);
        }
    DrawLoad(c, tipo);
    if (veiculo == TipoCaminhao::Carro || veiculo == TipoCaminhao::CarroReboque) {
        c.Rect(44, 6, 60, 13, {30, 30, 35});  // a small car badge in the corner
        c.Disc(47, 14, 2.5f, {30, 30, 35}), c.Disc(57, 14, 2.5f, {30, 30, 35});
    }
    return img;
}

}  // namespace boleia::content

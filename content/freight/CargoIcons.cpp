// Drawing the cargo icons pixel by pixel: a rounded tile and a few simple shapes per kind.
#include "content/freight/CargoIcons.h"

#include <algorithm>
#include <cmath>

#include "content/kit/PixelCanvas.h"

namespace boleia::content {

namespace {

using TipoCarga = SistemaFrete::TipoCarga;

// Paints a cargo icon in layers on a 64 by 64 canvas, where later shapes cover earlier ones.
// MakeCargoIcon lays down a rounded tile in the colour from TileColor, lets DrawLoad put the
// load's shapes on it, then adds a badge for the car kinds. Coordinates are plain pixels with y
// growing downwards, so they don't follow a change of kCargoIconSide. A new cargo kind needs a
// case in both switches.
kit::Rgba8 TileColor(TipoCarga t) {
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
    // Reached only by a value outside the cases above. DrawLoad draws nothing for such a value, so
    // the icon is a bare grey tile.
    return {128, 128, 128};
}

void DrawLoad(kit::PixelCanvas& c, TipoCarga t) {
    const kit::Rgba8 white{245, 245, 240}, dark{50, 40, 30};
    switch (t) {
        case TipoCarga::Graos:  // a heap of grain
            for (int y = 0; y < 24; ++y)
                c.FillRect(32 - y - 4, 46 - y, 32 + y + 4, 47 - y, {250, 226, 140});
            c.FillRect(10, 46, 54, 50, dark);
            break;
        case TipoCarga::Verdura:  // three heads of lettuce
            for (float x : {20.f, 32.f, 44.f}) c.FillDisc(x, 38, 10, {180, 230, 120});
            // Drawn after the discs, which reach down to 38 + 10 = 48, so the bar covers their
            // lower edge from 46.
            c.FillRect(10, 46, 54, 50, dark);
            break;
        case TipoCarga::Carne:  // a leg of meat with its bone
            c.FillDisc(28, 34, 13, {250, 190, 180});
            // Starts at 38, inside the meat disc that reaches 28 + 13 = 41, so no gap shows
            // between them.
            c.FillRect(38, 40, 52, 45, white);
            c.FillDisc(52, 40, 3, white), c.FillDisc(52, 46, 3, white);
            break;
        case TipoCarga::Bebidas:  // two bottles
            for (int x : {20, 36}) {
                c.FillRect(x, 28, x + 10, 50, {200, 230, 255});
                // The neck is 4 wide and centred on a body 10 wide: for x = 20 it spans 23 to 27
                // over 20 to 30.
                c.FillRect(x + 3, 16, x + 7, 28, {200, 230, 255});
            }
            break;
        case TipoCarga::Madeira:  // three log ends
            // The first entry spells out std::pair, which gives the whole list its element type.
            // The lower centres are 20 apart with radius 9, so 2 pixels of tile stay visible
            // between them.
            for (auto [x, y] : {std::pair{22.f, 42.f}, {42.f, 42.f}, {32.f, 26.f}}) {
                c.FillDisc(x, y, 9, {230, 190, 130});
                c.FillDisc(x, y, 3, dark);
            }
            break;
        case TipoCarga::Cacamba:  // a skip with rubble
            // The skip comes first so that the rubble overlaps its rim: the first disc reaches 38,
            // the rim is at 34.
            c.FillRect(12, 34, 52, 50, {240, 170, 40});
            for (auto [x, y] : {std::pair{20.f, 32.f}, {30.f, 28.f}, {42.f, 31.f}})
                c.FillDisc(x, y, 6, {90, 80, 70});
            break;
        case TipoCarga::Passageiros:  // two people
            for (float x : {24.f, 40.f}) {
                c.FillDisc(x, 22, 6, white);
                c.FillRect(int(x) - 8, 30, int(x) + 8, 50, white);
            }
            break;
        case TipoCarga::Caixas:  // stacked crates
            c.FillRect(12, 32, 30, 50, {240, 210, 150});
            c.FillRect(34, 32, 52, 50, {240, 210, 150});
            // Sits on the lower crates' tops at 32 and bridges the gap between them, 30 to 34.
            c.FillRect(22, 14, 42, 32, {250, 225, 170});
            c.FillRect(12, 40, 52, 42, dark);
            break;
    }
}

}  // namespace

// Each call paints and returns a new image; nothing is cached here.
std::shared_ptr<render::Image> MakeCargoIcon(SistemaFrete::TipoCarga tipo, TipoCaminhao veiculo) {
    kit::PixelCanvas c(kCargoIconSide, kCargoIconSide);
    const kit::Rgba8 tile = TileColor(tipo);
    // A tile with rounded corners; outside them stays transparent.
    for (int y = 0; y < kCargoIconSide; ++y)
        for (int x = 0; x < kCargoIconSide; ++x) {
            // Distance past the corner centres, which lie 10 pixels in (63 - 10 = 53). Pixel (0,
            // 0) gives 10 and 10, about 14.1, and stays clear; (3, 3) gives 7 and 7, about 9.9,
            // and is painted. Along the straight edges one of the two is 0, so the pixel always
            // passes.
            float dx = std::max({0.f, 10.f - float(x), float(x) - 53.f});
            float dy = std::max({0.f, 10.f - float(y), float(y) - 53.f});
            if (std::hypot(dx, dy) <= 10.f) c.Put(x, y, tile);
        }
    DrawLoad(c, tipo);
    if (veiculo == TipoCaminhao::Carro || veiculo == TipoCaminhao::CarroReboque) {
        c.FillRect(44, 6, 60, 13, {30, 30, 35});  // a small car badge in the corner
        c.FillDisc(47, 14, 2.5f, {30, 30, 35}), c.FillDisc(57, 14, 2.5f, {30, 30, 35});
    }
    return std::make_shared<render::Image>(c.TakeImage());
}

}  // namespace boleia::content

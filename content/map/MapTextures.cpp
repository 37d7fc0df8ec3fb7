// MapTextures: tileable surface pictures made from periodic value noise and simple shapes.
#include "content/map/MapTextures.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace boleia::content {

namespace {

// [SECTION] Noise that tiles: lattice values repeat every `period` cells.
float Hash(int x, int y, uint32_t seed) {
    // Unsigned arithmetic wraps on overflow by definition, so the same cell and seed give the same
    // value on each run.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    // The low 24 bits are kept because a float holds whole numbers of that size exactly. The
    // result runs from 0 to 1, both ends included.
    return float((h ^ (h >> 16)) & 0xffffff) / float(0xffffff);
}

float Smooth(float t) {
    // The slope is zero at 0 and at 1, so neighbouring lattice cells join without a visible
    // crease. For example, 0.25 becomes 0.0625 * 2.5 = 0.156.
    return t * t * (3 - 2 * t);
}

// Value noise at pixel (x, y) of a `side` picture with `cells` lattice cells across; 0..1.
float Noise(float x, float y, int side, int cells, uint32_t seed) {
    // Pixels become lattice coordinates: with side 128 and 8 cells, x = 20 lies at 1.25, so ix is
    // 1 and the blend starts from 0.25.
    const float fx = x / float(side) * float(cells), fy = y / float(side) * float(cells);
    const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
    const float tx = Smooth(fx - float(ix)), ty = Smooth(fy - float(iy));
    auto at = [&](int i, int k) {
        // The double modulo also wraps negative cells, as % keeps the sign in C++: with 8 cells,
        // -1 becomes 7 and 8 becomes 0. That wrap makes the right edge of the picture meet its
        // left edge.
        return Hash(((i % cells) + cells) % cells, ((k % cells) + cells) % cells, seed);
    };
    const float a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Four octaves, 0..1 around 0.5.
float Fbm(float x, float y, int side, int cells, uint32_t seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    // Doubling the cells keeps a whole number of them across the picture, so each octave still
    // tiles. The weights 0.5, 0.25, 0.125 and 0.0625 add up to 0.9375, and dividing by that sum
    // brings the result back to 0..1.
    for (int o = 0; o < 4; ++o, cells *= 2, amp *= 0.5f) {
        sum += Noise(x, y, side, cells, seed + uint32_t(o) * 101u) * amp;
        norm += amp;
    }
    return sum / norm;
}

struct Pixels {
    render::Image image;
    explicit Pixels(int side) {
        image.width = image.height = side;
        // Filling with 255 makes the picture opaque white. Set leaves the alpha byte alone, so it
        // stays 255.
        image.rgba.assign(size_t(side) * size_t(side) * 4, 255);
    }
    void Set(int x, int y, float r, float g, float b) {
        const size_t i = (size_t(y) * size_t(image.width) + size_t(x)) * 4;
        // The clamp is needed because the painters can overshoot: asphalt reaches 0.78 + 0.16 +
        // 0.14 = 1.08, which would be 275 and wrap round in a byte.
        image.rgba[i] = uint8_t(std::lround(std::clamp(r, 0.f, 1.f) * 255));
        image.rgba[i + 1] = uint8_t(std::lround(std::clamp(g, 0.f, 1.f) * 255));
        image.rgba[i + 2] = uint8_t(std::lround(std::clamp(b, 0.f, 1.f) * 255));
    }
    void Grey(int x, int y, float v) { Set(x, y, v, v, v); }
};

bool Inside(float u, float v, float u0, float v0, float u1, float v1) {
    return u >= u0 && u < u1 && v >= v0 && v < v1;
}

// [SECTION] Ground
void Asphalt(Pixels& p, int n, uint32_t seed) {
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float v = 0.78f + 0.16f * Fbm(float(x), float(y), n, 8, seed);
            const float speck = Hash(x, y, seed + 9);
            if (speck > 0.965f) v += 0.14f;  // light stones in the mix
            if (speck < 0.03f) v -= 0.12f;
            p.Grey(x, y, v);
        }
}

void Grass(Pixels& p, int n, uint32_t seed) {
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float patch = Fbm(float(x), float(y), n, 4, seed);
            // Blades: short vertical streaks.
            const float blade = Hash(x, y / 3, seed + 3);
            // The blade value is shared by three rows, since y / 3 is the same for rows 0, 1 and
            // 2, and shifts the brightness by at most 0.08 either way.
            const float v = 0.70f + 0.22f * patch + (blade - 0.5f) * 0.16f;
            const float dry = std::max(0.f, patch - 0.6f) * 0.5f;  // yellow in places
            p.Set(x, y, v + dry, v, v * 0.92f);
        }
}

void Dirt(Pixels& p, int n, uint32_t seed) {
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float v = 0.74f + 0.2f * Fbm(float(x), float(y), n, 6, seed);
            // At 32 cells a 128 pixel tile has 4 pixels to a cell, so pebbles come out as small
            // blobs, unlike the single-pixel specks of the asphalt.
            const float pebble = Noise(float(x), float(y), n, 32, seed + 5);
            if (pebble > 0.82f) v += 0.1f;
            if (pebble < 0.12f) v -= 0.1f;
            p.Set(x, y, v, v * 0.96f, v * 0.9f);
        }
}

void Paving(Pixels& p, int n, uint32_t seed) {
    const int slab = n / 4;  // 1 m slabs on a 4 m tile
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int sx = x / slab, sy = y / slab;
            // Only the first row and column of a slab are joint. Its far edges are closed by the
            // next slab, or by the next repeat of the tile, so no joint is drawn twice.
            const bool joint = x % slab == 0 || y % slab == 0;
            // Hashing the slab's indices gives all its pixels one shade, up to 0.04 lighter or
            // darker than its neighbours' base, with fine grain added on top.
            float v = 0.84f + 0.08f * (Hash(sx, sy, seed) - 0.5f) +
                      0.08f * Fbm(float(x), float(y), n, 16, seed + 1);
            if (joint) v = 0.58f;
            p.Grey(x, y, v);
        }
}

void Kerb(Pixels& p, int n, uint32_t seed) {
    const int block = n / 4;  // 1 m stones, every other one painted white
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Four blocks across is an even count, so the alternation carries on over the seam:
            // block 3 is dark and block 0 of the next repeat is painted.
            const bool painted = ((x / block) + (y / block)) % 2 == 0;
            const bool joint = x % block == 0 || y % block == 0;
            float v = painted ? 0.97f : 0.42f;
            v += 0.06f * (Fbm(float(x), float(y), n, 16, seed) - 0.5f);
            if (joint) v = 0.3f;
            p.Grey(x, y, v);
        }
}

// [SECTION] Buildings (v = 0 is the top row: the picture's top is the top of the floor)
void Facade(Pixels& p, int n, uint32_t seed) {
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Sampling at pixel centres keeps u and v strictly between 0 and 1. The shapes below
            // are given as fractions of the tile, so they hold at any side.
            const float u = (float(x) + 0.5f) / float(n), v = (float(y) + 0.5f) / float(n);
            float wall = 0.9f + 0.08f * Fbm(float(x), float(y), n, 8, seed);
            if (v > 0.94f) wall *= 0.82f;  // the floor line
            std::array<float, 3> c{wall, wall, wall};
            if (Inside(u, v, 0.18f, 0.22f, 0.82f, 0.74f)) {
                // Frame, then glass that catches the sky towards its top.
                c = {0.95f, 0.95f, 0.95f};
                // The glass is inset by 0.04 on all sides of the frame's rectangle, and what the
                // inset leaves uncovered is the visible frame.
                if (Inside(u, v, 0.22f, 0.26f, 0.78f, 0.70f)) {
                    // v grows downwards, so the glass is brightest at its top: on the centre line
                    // it falls from 0.374 at v = 0.26 to 0.22 at v = 0.70.
                    const float sky = 0.22f + 0.35f * (0.7f - v) + 0.1f * (u - 0.5f);
                    c = {sky * 0.75f, sky * 0.9f, sky * 1.25f};
                    if (std::abs(u - 0.5f) < 0.015f) c = {0.9f, 0.9f, 0.9f};  // mullion
                }
            } else if (Inside(u, v, 0.15f, 0.74f, 0.85f, 0.79f)) {
                c = {0.78f, 0.78f, 0.76f};  // sill
            }
            p.Set(x, y, c[0], c[1], c[2]);
        }
}

void ShopFront(Pixels& p, int n, uint32_t seed) {
    // Awning colours by seed: red, green or blue stripes with white.
    constexpr std::array<std::array<float, 3>, 3> kAwnings{
        {{0.80f, 0.16f, 0.14f}, {0.12f, 0.52f, 0.26f}, {0.14f, 0.32f, 0.72f}}};
    // The default seed of 7 picks index 1, the green awning.
    const auto awning = kAwnings[seed % 3];
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float u = (float(x) + 0.5f) / float(n), v = (float(y) + 0.5f) / float(n);
            std::array<float, 3> c{0.82f, 0.80f, 0.76f};  // stone base
            if (v < 0.2f) {
                // Eight stripes, an even number, keep colour and white alternating between
                // neighbouring bays. The divisor n / 8 is at least 1 because MakeMapSurfaceImage
                // clamps the side to 8 or more.
                c = (x / (n / 8)) % 2 == 0 ? awning : std::array<float, 3>{0.96f, 0.96f, 0.94f};
                if (v > 0.17f) c = {c[0] * 0.7f, c[1] * 0.7f, c[2] * 0.7f};  // its shadowed hem
            } else if (Inside(u, v, 0.06f, 0.28f, 0.94f, 0.9f)) {
                c = {0.2f, 0.2f, 0.22f};  // frame
                if (Inside(u, v, 0.08f, 0.30f, 0.62f, 0.86f)) {
                    // Shop window: lit goods behind glass.
                    const float shelf = Fbm(float(x), float(y), n, 8, seed + 4);
                    c = {0.55f + 0.3f * shelf, 0.5f + 0.25f * shelf, 0.38f + 0.2f * shelf};
                    // Shelf edges fall at the multiples of 0.14 inside the window: v = 0.42, 0.56,
                    // 0.70 and 0.84.
                    if (std::fmod(v, 0.14f) < 0.02f) c = {0.35f, 0.3f, 0.25f};
                } else if (Inside(u, v, 0.68f, 0.30f, 0.92f, 0.9f)) {
                    c = {0.30f, 0.38f, 0.46f};  // glass door
                    if (Inside(u, v, 0.7f, 0.58f, 0.73f, 0.62f)) c = {0.85f, 0.85f, 0.8f};
                }
            }
            p.Set(x, y, c[0], c[1], c[2]);
        }
}

void Warehouse(Pixels& p, int n, uint32_t seed) {
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Corrugated sheet: 16 ribs a tile, lit on one flank.
            const float rib = 0.5f + 0.5f * std::sin(float(x) / float(n) * 16 * 6.2831853f);
            float v = 0.74f + 0.2f * rib + 0.05f * (Fbm(float(x), float(y), n, 8, seed) - 0.5f);
            if (y % (n / 2) == 0) v *= 0.7f;  // sheet joints
            p.Grey(x, y, v);
        }
}

void DockDoor(Pixels& p, int n, uint32_t) {
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float u = (float(x) + 0.5f) / float(n), v = (float(y) + 0.5f) / float(n);
            std::array<float, 3> c{0.22f, 0.22f, 0.24f};  // frame
            if (Inside(u, v, 0.08f, 0.08f, 0.92f, 1.0f)) {
                // The fraction of v * 16 runs from 0 to 1 down each slat: the first 12% is the
                // dark gap, then the sheet brightens from about 0.73 to 0.80.
                const float slat = std::fmod(v * 16, 1.f);
                const float g = slat < 0.12f ? 0.5f : 0.72f + 0.08f * slat;
                c = {g, g, g * 1.03f};
            }
            // Yellow and black bumpers at the foot of the frame.
            if (v > 0.84f && (u < 0.08f || u > 0.92f))
                c = int(v * 40) % 2 ? std::array<float, 3>{0.95f, 0.78f, 0.1f}
                                    : std::array<float, 3>{0.1f, 0.1f, 0.1f};
            p.Set(x, y, c[0], c[1], c[2]);
        }
}

}  // namespace

render::Image MakeMapSurfaceImage(MapSurface surface, int side, uint32_t seed) {
    // The lower bound keeps n / 8 and n / 4 above zero in the painters, which divide by them. The
    // upper bound limits a picture to 4 MiB.
    side = std::clamp(side, 8, 1024);
    Pixels p(side);
    switch (surface) {
        case MapSurface::Plain:
            break;
        case MapSurface::Asphalt:
            Asphalt(p, side, seed);
            break;
        case MapSurface::Kerb:
            Kerb(p, side, seed);
            break;
        case MapSurface::Grass:
            Grass(p, side, seed);
            break;
        case MapSurface::Dirt:
            Dirt(p, side, seed);
            break;
        case MapSurface::Paving:
            Paving(p, side, seed);
            break;
        case MapSurface::Facade:
            Facade(p, side, seed);
            break;
        case MapSurface::ShopFront:
            ShopFront(p, side, seed);
            break;
        case MapSurface::Warehouse:
            Warehouse(p, side, seed);
            break;
        case MapSurface::DockDoor:
            DockDoor(p, side, seed);
            break;
    }
    // A member of a local is not moved on return by itself, so without std::move the whole pixel
    // buffer would be copied.
    return std::move(p.image);
}

std::shared_ptr<render::Texture> MapSurfaceTexture(MapSurface surface) {
    static std::array<std::shared_ptr<render::Texture>, kMapSurfaceCount> made;
    if (surface == MapSurface::Plain) return nullptr;
    // The enum value is the index, and kMapSurfaceCount is worked out from DockDoor. A surface
    // added after DockDoor must move that count along, or this would read past the array.
    auto& slot = made[size_t(surface)];
    if (!slot)
        slot = render::Texture::Deferred(MakeMapSurfaceImage(surface),
                                         {.repeat = true, .mipmaps = true});
    return slot;
}

}  // namespace boleia::content

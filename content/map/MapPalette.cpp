// MapPalette: one shared material per (rounded) colour of the map.
#include "content/map/MapPalette.h"

#include <algorithm>
#include <cmath>

namespace boleia::content {

namespace {
constexpr float kSteps = 64;
// Clamping comes before rounding, so a channel lands on one of 65 levels, 0 to 64: 0.5 gives 32,
// and 0.503 gives 32 too, while 1.7 gives 64.
int Step(float v) {
    return int(std::lround(std::clamp(v, 0.f, 1.f) * kSteps));
}
}  // namespace

MapPalette::Key MapPalette::KeyOf(const Color& c) {
    return {Step(c.r), Step(c.g), Step(c.b)};
}

Color MapPalette::Quantized(const Color& c) {
    // Alpha takes no part in the key and comes back as 1, so two colours that differ only in alpha
    // get the same material.
    auto [r, g, b] = KeyOf(c);
    return {float(r) / kSteps, float(g) / kSteps, float(b) / kSteps, 1};
}

std::shared_ptr<Material> MapPalette::Lit(const Color& color) {
    auto& slot = lit_[KeyOf(color)];
    // operator[] has just made an empty slot if the key was new. The slot is a reference into the
    // map, so filling it here is what later calls with the same key find.
    if (!slot) {
        slot = Material::Create("Standard");
        slot->name = "Map";
        slot->SetColor(Quantized(color));
        slot->SetFloat("_Smoothness", 0.1f);
    }
    return slot;
}

std::shared_ptr<Material> MapPalette::Textured(const Color& color, MapSurface surface) {
    if (surface == MapSurface::Plain) return Lit(color);
    auto [r, g, b] = KeyOf(color);
    auto& slot = textured_[{r, g, b, int(surface)}];
    if (!slot) {
        slot = Material::Create("Standard");
        slot->name = "MapTextured";
        slot->SetColor(Quantized(color));
        slot->SetMainTexture(MapSurfaceTexture(surface));
        slot->SetFloat("_Smoothness", surface == MapSurface::Facade ? 0.3f : 0.1f);
    }
    return slot;
}

std::shared_ptr<Material> MapPalette::Glowing(const Color& color, float glow) {
    auto [r, g, b] = KeyOf(color);
    auto& slot = glowing_[{r, g, b, Step(glow)}];
    if (!slot) {
        Color c = Quantized(color);
        slot = Material::Create("Standard");
        slot->name = "MapGlow";
        slot->SetColor(c);
        slot->SetColor("_EmissionColor", {c.r * glow, c.g * glow, c.b * glow, 1});
        slot->EnableKeyword("_EMISSION");
    }
    return slot;
}

}  // namespace boleia::content

// MapPalette: the map's shared materials, one per colour, so that every chunk, building and
// prop painted alike shares a material (and batches with its likes when drawn).
#pragma once

#include <map>
#include <memory>
#include <tuple>

#include "content/map/MapTextures.h"
#include "platform/render/material.h"

namespace boleia::content {

class MapPalette {
public:
    // Colours are rounded to 1/64 per channel first, so near-equal shades share a material.
    std::shared_ptr<Material> Lit(const Color& color);
    // A lit material that also glows faintly in its own colour (sign letters, reflectors).
    std::shared_ptr<Material> Glowing(const Color& color, float glow);
    // A lit material whose colour tints a surface's texture (Plain: the same as Lit).
    std::shared_ptr<Material> Textured(const Color& color, MapSurface surface);
    static Color Quantized(const Color& color);
    int materialCount() const { return int(lit_.size() + glowing_.size() + textured_.size()); }

private:
    using Key = std::tuple<int, int, int>;
    static Key KeyOf(const Color& c);
    std::map<Key, std::shared_ptr<Material>> lit_;
    std::map<std::tuple<int, int, int, int>, std::shared_ptr<Material>> glowing_;
    std::map<std::tuple<int, int, int, int>, std::shared_ptr<Material>> textured_;
};

}  // namespace boleia::content

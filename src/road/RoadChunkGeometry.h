// RoadChunkGeometry: the generated mesh of one road, city or terrain chunk of the map, kept on
// the chunk for the renderer, in the chunk object's local space. The surface has a colour per
// vertex; lane markings are separate quads 3 cm above it (draw them after the surface). Front
// faces wind clockwise seen from above, as the engine's meshes do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/object.h"

namespace boleia {

class RoadChunkGeometry : public Component {
public:
    std::string kind;  // "highway", "city" or "terrain"
    std::vector<Vector3> vertices, normals;
    std::vector<Color> colors;
    std::vector<uint32_t> indices;
    std::vector<Vector3> markingVertices;
    std::vector<Color> markingColors;
    std::vector<uint32_t> markingIndices;
    Vector3 boundsMin{0}, boundsMax{0};  // local, surface and markings, for culling

    int triangleCount() const { return int((indices.size() + markingIndices.size()) / 3); }
    bool WantsFrameHooks() const override { return false; }
    BOLEIA_FIELDS(RoadChunkGeometry, kind, boundsMin, boundsMax)
};

}  // namespace boleia

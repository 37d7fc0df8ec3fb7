// ChunkMesh: a road, city or terrain chunk's geometry as a renderable mesh — triangles
// grouped by colour into submeshes (surface first, then the lane markings), one shared
// material per colour.
#pragma once

#include <memory>
#include <vector>

#include "content/map/MapPalette.h"
#include "platform/render/mesh.h"
#include "road/RoadChunkGeometry.h"

namespace boleia::content {

struct ChunkMesh {
    std::shared_ptr<Mesh> mesh;
    std::vector<std::shared_ptr<Material>> materials;  // one per submesh
};

// A triangle takes the (rounded) mean colour of its corners: the map's generator gives each
// strip its own vertices, so a road strip keeps one colour and terrain gets flat facets.
ChunkMesh BuildChunkMesh(const RoadChunkGeometry& geo, MapPalette& palette);

}  // namespace boleia::content

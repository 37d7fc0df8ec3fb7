// ChunkMesh: RoadChunkGeometry split by colour into a mesh with one submesh per material.
#include "content/map/ChunkMesh.h"

#include <map>
#include <tuple>

#include "content/map/MapGeometry.h"

namespace boleia::content {

namespace {

using ColorKey = std::tuple<float, float, float>;

// Averages the three corners that start at index position t, a third of each at a time, so reds of
// 0.2, 0.3 and 0.4 give 0.3. The result is quantized because Group compares colours exactly:
// without it, tiny float differences would each open a submesh.
Color MeanColor(const std::vector<Color>& colors, const std::vector<uint32_t>& indices, size_t t) {
    Color sum{0, 0, 0, 1};
    for (size_t k = 0; k < 3; ++k) {
        const uint32_t i = indices[t + k];
        // A corner with no colour of its own counts as mid grey, so a short or empty colour list
        // is never read past its end.
        const Color c = i < colors.size() ? colors[i] : Color{0.5f, 0.5f, 0.5f, 1};
        sum.r += c.r / 3, sum.g += c.g / 3, sum.b += c.b / 3;
    }
    return MapPalette::Quantized(sum);
}

// Appends the triangles of one list, grouped by colour, as submeshes.
void Group(const std::vector<Color>& colors, const std::vector<uint32_t>& indices, uint32_t base,
           MapPalette& palette, std::vector<std::vector<uint32_t>>& lists,
           std::vector<std::shared_ptr<Material>>& materials) {
    std::map<ColorKey, std::vector<uint32_t>> byColor;
    // Adding 2 to t, rather than subtracting from the unsigned size, keeps an empty list from
    // wrapping round. A leftover partial triangle is dropped: with 7 indices, t stops after 3.
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        Color c = MeanColor(colors, indices, t);
        auto& list = byColor[{c.r, c.g, c.b}];
        for (size_t k = 0; k < 3; ++k) list.push_back(base + indices[t + k]);
    }
    for (auto& [key, list] : byColor) {
        auto [r, g, b] = key;
        const Color color{r, g, b, 1};
        // Material and index list are pushed together, which keeps entry i of one matched to entry
        // i of the other.
        materials.push_back(palette.Textured(color, GroundSurfaceOf(color)));
        lists.push_back(std::move(list));
    }
}

}  // namespace

ChunkMesh BuildChunkMesh(const RoadChunkGeometry& geo, MapPalette& palette, Vector3 worldOrigin) {
    ChunkMesh out;
    out.mesh = std::make_shared<Mesh>();
    out.mesh->name = geo.kind;
    std::vector<Vector3> vertices = geo.vertices, normals = geo.normals;
    if (normals.size() != vertices.size()) normals.assign(vertices.size(), Vector3(0, 1, 0));
    // Markings are appended behind the surface vertices, so their indices shift by this count:
    // with 100 surface vertices, marking index 3 becomes 103.
    const uint32_t markingBase = uint32_t(vertices.size());
    vertices.insert(vertices.end(), geo.markingVertices.begin(), geo.markingVertices.end());
    normals.resize(vertices.size(), Vector3(0, 1, 0));

    std::vector<std::vector<uint32_t>> lists;
    // The surface goes first so that its submeshes precede those of the markings.
    Group(geo.colors, geo.indices, 0, palette, lists, out.materials);
    Group(geo.markingColors, geo.markingIndices, markingBase, palette, lists, out.materials);
    // Ground textures repeat in world metres, so neighbouring chunks meet without a seam.
    const Vector3 at = worldOrigin;
    std::vector<Vector2> uv;
    uv.reserve(vertices.size());
    for (const Vector3& v : vertices) uv.push_back(Vector2(v.x + at.x, v.z + at.z) / kGroundTileM);
    out.mesh->SetVertices(std::move(vertices));
    out.mesh->SetNormals(std::move(normals));
    out.mesh->SetUV(std::move(uv));
    out.mesh->SetSubMeshes(lists);
    return out;
}

}  // namespace boleia::content

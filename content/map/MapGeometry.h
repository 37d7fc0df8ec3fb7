// MapGeometry: the meshes of the map — highway chunks (surface, embankments and lane lines),
// city street grids and the terrain heightfield — as collider triangles and renderer arrays.
#pragma once

#include <span>
#include <vector>

#include "content/map/MapLayout.h"
#include "road/RoadChunkGeometry.h"

namespace boleia::content {

struct ColliderMesh {
    std::vector<Vector3> vertices;
    std::vector<int> indices;
};

// Embankment: from the shoulder's edge the ground falls this far over this width, so a truck
// that leaves the road slides down to the terrain instead of dropping off an edge.
constexpr float kEmbankmentWidthM = 10, kEmbankmentDropM = 6;
constexpr int kHighwayChunkSamples = 20;  // densified points per chunk (about 200 m)

// The right-hand horizontal unit vector at each centre point (the bisector at bends).
std::vector<Vector3> SideVectors(std::span<const Vector3> centre);

// Samples first..last (inclusive) of a highway, in the space of a chunk placed at `origin`.
// `startDistanceM` (of sample `first` along the highway) keeps the dashes in step across chunks.
void BuildHighwayChunk(const HighwayLayout& h, std::span<const Vector3> sides, int first, int last,
                       const Vector3& origin, float startDistanceM, ColliderMesh& collider,
                       RoadChunkGeometry& geo);

// The visual city: pavement plate, blocks, street asphalt and centre lines, around `origin`.
void BuildCityGeometry(const CityLayout& c, const RoadProfileData& street, float plateMarginM,
                       const Vector3& origin, RoadChunkGeometry& geo);

// A coarse height field under the whole map, kept at least 1.5 m under every road and city.
class TerrainField {
public:
    static constexpr float kCellM = 100;
    explicit TerrainField(const MapLayout& layout);
    float HeightAt(float x, float z) const;
    // Corners of the covered area, on whole cells.
    Vector2 minCorner() const { return min_; }
    int cellsX() const { return cellsX_; }
    int cellsZ() const { return cellsZ_; }

private:
    struct Sample {
        float x, z, y, halfWidth;
    };
    std::vector<std::vector<Sample>> buckets_;
    int bucketsX_ = 0, bucketsZ_ = 0;
    Vector2 bucketMin_{0};
    float fallback_ = 0;
    Vector2 min_{0};
    int cellsX_ = 0, cellsZ_ = 0;
};

// Cells [cx0, cx0 + cells) x [cz0, cz0 + cells) of the field (clipped), around `origin`.
void BuildTerrainTile(const TerrainField& field, int cx0, int cz0, int cells, const Vector3& origin,
                      ColliderMesh& collider, RoadChunkGeometry& geo);

}  // namespace boleia::content

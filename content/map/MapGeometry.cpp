// Generating the map's meshes: highway chunks, city grids and terrain tiles.
#include "content/map/MapGeometry.h"

#include <algorithm>
#include <cmath>

#include "content/map/MapPalette.h"
#include "platform/roads/polyline.h"

namespace boleia::content {

namespace {

// Turns a laid-out map into triangles: the builders write points relative to a given origin, pass
// them through UpQuad so that faces look up, and finish with GrowBounds. Highways and terrain fill
// a collider as well as the visual arrays; a city fills only the visual ones. A TerrainField has
// to be built from the layout first, since BuildTerrainTile asks it for the height of each grid
// corner. The colours below do double duty: the builders paint with them and GroundSurfaceOf reads
// the kind of surface back from them, so changing a shade can change the surface.
constexpr Color kGrass{0.30f, 0.45f, 0.20f}, kDryGrass{0.46f, 0.43f, 0.27f};
constexpr Color kAsphalt{0.16f, 0.16f, 0.17f}, kShoulder{0.34f, 0.33f, 0.31f};
constexpr Color kPavement{0.55f, 0.54f, 0.52f}, kKerb{0.74f, 0.74f, 0.72f};
constexpr Color kWhiteLine{0.92f, 0.92f, 0.90f}, kYellowLine{0.95f, 0.75f, 0.10f};
// The order matters: GroundSurfaceOf takes entry 3 as paving, while entries 0, 1 and 2 go through
// its green test and come out as dirt, grass and dirt. BuildCityGeometry picks with index % 4, so
// the count has to match that.
constexpr Color kBlockColors[] = {
    {0.62f, 0.57f, 0.48f}, {0.28f, 0.48f, 0.24f}, {0.58f, 0.50f, 0.45f}, {0.50f, 0.52f, 0.55f}};
// The lift has to exceed the 0.01 m at which city asphalt lies above the city's height, or the
// street dashes would sink into it.
constexpr float kLineWidthM = 0.15f, kLineLiftM = 0.03f;
constexpr float kKerbWidthM = 0.3f;
constexpr float kDashM = 4, kDashGapM = 8;

// Up-facing triangle, clockwise seen from above (front face from above).
template <class Index>
void UpTri(std::vector<Index>& out, const std::vector<Vector3>& v, Index a, Index b, Index c) {
    // The sign of y tells which way the corners run: (0,0), (0,1), (1,0) in x and z give +1,
    // clockwise from above. A negative y means the reverse, and swapping two corners turns the
    // face over.
    Vector3 face = glm::cross(v[size_t(b)] - v[size_t(a)], v[size_t(c)] - v[size_t(a)]);
    if (face.y < 0) std::swap(b, c);
    out.insert(out.end(), {a, b, c});
}

// The corners have to go round the edge, in either direction, because the quad is cut from a to c.
// Each half is turned by itself, so callers need not know which way their rows run.
template <class Index>
void UpQuad(std::vector<Index>& out, const std::vector<Vector3>& v, Index a, Index b, Index c,
            Index d) {
    UpTri(out, v, a, b, c);
    UpTri(out, v, a, c, d);
}

// Call this after the last vertex is added. The box covers surface and markings in the mesh's own
// space and starts from a real point, so older bounds do not count; with no vertices they stay as
// they were.
void GrowBounds(RoadChunkGeometry& geo) {
    bool first = true;
    for (const auto* list : {&geo.vertices, &geo.markingVertices})
        for (const Vector3& p : *list) {
            geo.boundsMin = first ? p : glm::min(geo.boundsMin, p);
            geo.boundsMax = first ? p : glm::max(geo.boundsMax, p);
            first = false;
        }
}

// A flat quad strip along `points` (world), `width` wide, offset `offset` to the right.
void AddLine(RoadChunkGeometry& geo, std::span<const Vector3> points,
             std::span<const Vector3> sides, float offset, const Vector3& origin,
             const Color& color) {
    // Indices count on from what the marking arrays already hold, so many lines and dashes can
    // share one mesh.
    uint32_t base = uint32_t(geo.markingVertices.size());
    for (size_t i = 0; i < points.size(); ++i) {
        Vector3 p = points[i] - origin + Vector3(0, kLineLiftM, 0);
        geo.markingVertices.push_back(p + sides[i] * (offset - kLineWidthM / 2));
        geo.markingVertices.push_back(p + sides[i] * (offset + kLineWidthM / 2));
        geo.markingColors.insert(geo.markingColors.end(), {color, color});
    }
    // n points give 2n vertices and n - 1 quads. Writing i + 1 < size instead of i < size - 1
    // keeps an empty list from wrapping round to a huge unsigned count.
    for (uint32_t i = 0; i + 1 < uint32_t(points.size()); ++i) {
        uint32_t k = base + i * 2;
        UpQuad(geo.markingIndices, geo.markingVertices, k, k + 1, k + 3, k + 2);
    }
}

// Dashes along `points` (world) at `offset` right of it; `startM` is the distance of
// points[0] from the line's start, so the dash pattern carries on across chunks.
void AddDashes(RoadChunkGeometry& geo, std::span<const Vector3> points, float offset, float startM,
               const Vector3& origin, const Color& color) {
    const float period = kDashM + kDashGapM, length = roads::PolylineLength(points);
    // Distance from points[0] to the first multiple of 12 m at or past startM. For a chunk that
    // starts at 205 m, ceil(205 / 12) is 18, so the first dash begins at 216 m, which is 11 m into
    // the chunk.
    float s = std::ceil(startM / period) * period - startM;
    for (; s < length; s += period) {
        // A dash that would run past the last point is cut there. Each dash is one straight quad
        // between its two sampled ends.
        float e = std::min(s + kDashM, length);
        roads::PolylineSample a = roads::PointAtDistance(points, s),
                              b = roads::PointAtDistance(points, e);
        Vector3 pts[2] = {a.point, b.point};
        Vector3 sides[2] = {roads::RightOf(a.tangent), roads::RightOf(b.tangent)};
        AddLine(geo, pts, sides, offset, origin, color);
    }
}

// The result points up whatever the order of the corners. A triangle with no area gives straight
// up instead of a division by zero.
Vector3 Normal(const Vector3& a, const Vector3& b, const Vector3& c) {
    Vector3 n = glm::cross(b - a, c - a);
    if (n.y < 0) n = -n;
    float len = glm::length(n);
    return len > 1e-9f ? n / len : Vector3(0, 1, 0);
}

}  // namespace

// [SECTION] Highways
std::vector<Vector3> SideVectors(std::span<const Vector3> centre) {
    std::vector<Vector3> sides(centre.size(), Vector3(1, 0, 0));
    for (size_t i = 0; i < centre.size(); ++i) {
        // An end point has one neighbour; the missing side counts as zero, so the direction comes
        // from the other side alone.
        Vector3 before = i > 0 ? centre[i] - centre[i - 1] : Vector3(0);
        Vector3 after = i + 1 < centre.size() ? centre[i + 1] - centre[i] : Vector3(0);
        // Both pieces are brought to length 1 first, so a long segment does not outweigh a short
        // one: north then east adds up to (1, 0, 1). The length test keeps repeated points from
        // being normalised into NaN.
        Vector3 dir = (glm::length(before) > 1e-6f ? glm::normalize(before) : Vector3(0)) +
                      (glm::length(after) > 1e-6f ? glm::normalize(after) : Vector3(0));
        sides[i] = roads::RightOf(dir);
    }
    return sides;
}

// `collider` and `geo` have to arrive empty, because the surface indices count from zero. `sides`
// must match the whole of h.centre index by index, not just this chunk. Neighbouring chunks share
// a sample, with one's `last` being the next one's `first`; otherwise a segment between them would
// stay open.
void BuildHighwayChunk(const HighwayLayout& h, std::span<const Vector3> sides, int first, int last,
                       const Vector3& origin, float startDistanceM, ColliderMesh& collider,
                       RoadChunkGeometry& geo) {
    const RoadProfileData& p = h.profile;
    // With the default profile half is 0 + 3.5 + 1 = 4.5 m and inner is 3.5 m, the outer edge of
    // the last lane.
    const float half = p.HalfWidth(), inner = half - p.shoulder;
    const Vector3 drop(0, -kEmbankmentDropM, 0);
    std::span<const Vector3> pts(h.centre.data() + first, size_t(last - first + 1));
    std::span<const Vector3> sd(sides.data() + first, pts.size());

    // Collider: embankment, road, embankment (4 points across).
    for (size_t i = 0; i < pts.size(); ++i) {
        Vector3 c = pts[i] - origin, s = sd[i];
        collider.vertices.insert(collider.vertices.end(),
                                 {c - s * (half + kEmbankmentWidthM) + drop, c - s * half,
                                  c + s * half, c + s * (half + kEmbankmentWidthM) + drop});
    }
    for (int i = 0; i + 1 < int(pts.size()); ++i)
        for (int k = 0; k < 3; ++k) {
            // Point k of row i sits at i * 4 + k and its partner in the next row four further on,
            // so three quads span the four points.
            int a = i * 4 + k;
            UpQuad(collider.indices, collider.vertices, a, a + 1, a + 5, a + 4);
        }

    // Visual: the same with the shoulders told apart, five strips across (bank, shoulder,
    // carriageway, shoulder, bank), each with its own vertices so its colour ends at its edge.
    const float across[6] = {-(half + kEmbankmentWidthM), -half, -inner, inner, half,
                             half + kEmbankmentWidthM};
    const Color colors[5] = {kGrass, kShoulder, kAsphalt, kShoulder, kGrass};
    constexpr uint32_t kRow = 10;  // vertices per sample: two per strip
    for (size_t i = 0; i < pts.size(); ++i)
        for (int k = 0; k < 5; ++k)
            for (int e = k; e <= k + 1; ++e) {
                // Edges 0 and 5 are the feet of the banks, the only ones lowered: with the default
                // profile 14.5 m from the centre and 6 m down.
                bool bank = e == 0 || e == 5;
                geo.vertices.push_back(pts[i] - origin + sd[i] * across[e] +
                                       (bank ? drop : Vector3(0)));
                geo.colors.push_back(colors[k]);
            }
    for (uint32_t i = 0; i + 1 < uint32_t(pts.size()); ++i)
        for (uint32_t k = 0; k < 5; ++k) {
            uint32_t a = i * kRow + k * 2;
            UpQuad(geo.indices, geo.vertices, a, a + 1, a + 1 + kRow, a + kRow);
        }
    // Every normal starts straight up and gives way only to a steeper face, one with a smaller y.
    // A straight, level bank falls 6 m over 10 m, so its y is about 0.86 and it wins. As strips
    // share no vertices, that slope does not shade the shoulder.
    geo.normals.assign(geo.vertices.size(), Vector3(0, 1, 0));
    for (size_t t = 0; t < geo.indices.size(); t += 3) {
        const Vector3 n = Normal(geo.vertices[geo.indices[t]], geo.vertices[geo.indices[t + 1]],
                                 geo.vertices[geo.indices[t + 2]]);
        for (int k = 0; k < 3; ++k)
            if (n.y < geo.normals[geo.indices[t + k]].y)
                geo.normals[geo.indices[t + k]] = n;  // banks keep their slope
    }

    // Lane markings: edge lines, the median's yellow lines, dashed lines between lanes.
    for (float side : {-1.f, 1.f}) {
        AddLine(geo, pts, sd, side * inner, origin, kWhiteLine);
        if (p.median > 0) AddLine(geo, pts, sd, side * (p.median / 2 + 0.1f), origin, kYellowLine);
        // Counting starts at 1 because the inner edge of the first lane is the middle of the road.
        // With a 2 m median and two 3.5 m lanes the dashes lie at 1 + 3.5 = 4.5 m and the edge
        // line at 8 m; a single lane gets none.
        for (int lane = 1; lane < p.lanesPerDirection; ++lane)
            AddDashes(geo, pts, side * (p.median / 2 + p.laneWidth * float(lane)), startDistanceM,
                      origin, kWhiteLine);
    }
    // Without a median both directions share one centre line, so it is drawn outside the loop over
    // the sides, once.
    if (p.median <= 0) AddDashes(geo, pts, 0, startDistanceM, origin, kYellowLine);
    GrowBounds(geo);
}

// Both sides of each comparison are quantized, so a colour that has been through the palette still
// matches its constant. The named colours come first, as whatever matches none of them falls to
// the green test. On terrain green leads red by 0.15 - 0.18 x dry, so the 0.06 limit turns grass
// into dirt at about half dry.
MapSurface GroundSurfaceOf(const Color& color) {
    const Color c = MapPalette::Quantized(color);
    auto is = [&](const Color& k) { return MapPalette::Quantized(k) == c; };
    if (is(kAsphalt) || is(kShoulder)) return MapSurface::Asphalt;
    if (is(kKerb)) return MapSurface::Kerb;
    if (is(kPavement) || is(kBlockColors[3])) return MapSurface::Paving;
    if (is(kWhiteLine) || is(kYellowLine)) return MapSurface::Plain;
    // Ground: green reads as grass, the dry and bare shades as dirt.
    return c.g > c.r + 0.06f ? MapSurface::Grass : MapSurface::Dirt;
}

// [SECTION] Cities
void BuildCityGeometry(const CityLayout& c, const RoadProfileData& street, float plateMarginM,
                       const Vector3& origin, RoadChunkGeometry& geo) {
    // Adds a level rectangle with four vertices of its own. The lift decides what covers what
    // where rectangles overlap: plate 0, blocks 0.005, kerbs 0.008, asphalt 0.01. Keep that order
    // when adding a layer.
    auto quad = [&](float x0, float z0, float x1, float z1, float lift, const Color& color) {
        uint32_t k = uint32_t(geo.vertices.size());
        float y = c.center.y + lift;
        for (Vector3 p :
             {Vector3(x0, y, z0), Vector3(x1, y, z0), Vector3(x1, y, z1), Vector3(x0, y, z1)}) {
            geo.vertices.push_back(p - origin);
            geo.normals.push_back({0, 1, 0});
            geo.colors.push_back(color);
        }
        UpQuad(geo.indices, geo.vertices, k, k + 1, k + 2, k + 3);
    };
    const float x0 = c.center.x - c.halfWidth, x1 = c.center.x + c.halfWidth;
    const float z0 = c.center.z - c.halfDepth, z1 = c.center.z + c.halfDepth;
    const float streetHalf = street.HalfWidth();
    quad(x0 - plateMarginM, z0 - plateMarginM, x1 + plateMarginM, z1 + plateMarginM, 0, kPavement);
    // Blocks between the streets, inset by the street and a pavement.
    int index = 0;
    for (const auto& ns : c.streets) {
        // Each north-south street stands for the column of blocks on its east side, so the
        // easternmost has none. The exact comparison works because LayOutCity gives all points of
        // such a street the same x.
        if (ns.front().x != ns.back().x || ns.front().x >= x1) continue;  // north-south lines only
        float bx = ns.front().x;
        // index runs on from column to column: with three blocks in a column the second column
        // starts at colour 3, with four every column starts at colour 0.
        for (size_t k = 0; k + 1 < ns.size(); ++k, ++index) {
            // With the default profile this is 4.5 + 2.5 = 7 m on each side, which leaves 26 m of
            // a 40 m block. The plate shows in the gap as the pavement.
            const float inset = streetHalf + 2.5f;
            // Measured along z but used along x too, which relies on blocks being square.
            float blockSize = ns[k + 1].z - ns[k].z;
            quad(bx + inset, ns[k].z + inset, bx + blockSize - inset, ns[k + 1].z - inset, 0.005f,
                 kBlockColors[index % 4]);
        }
    }
    // Streets with a kerb stone along each edge, then their centre lines.
    for (const auto& s : c.streets) {
        Vector3 a = s.front(), b = s.back();
        const float lx = std::min(a.x, b.x), hx = std::max(a.x, b.x);
        const float lz = std::min(a.z, b.z), hz = std::max(a.z, b.z);
        // Reaching half a street beyond both ends fills the corner squares where the outermost
        // streets meet.
        quad(lx - streetHalf, lz - streetHalf, hx + streetHalf, hz + streetHalf, 0.01f, kAsphalt);
        const bool alongX = hx - lx > hz - lz;
        for (float side : {-1.f, 1.f}) {
            // On the -1 side w lies below e (-4.8 and -4.5 with the default profile), hence the
            // min and max below. Kerbs run straight through crossings and are hidden there by the
            // higher asphalt of the other street.
            const float e = side * streetHalf, w = side * (streetHalf + kKerbWidthM);
            if (alongX)
                quad(lx - streetHalf, lz + std::min(e, w), hx + streetHalf, lz + std::max(e, w),
                     0.008f, kKerb);
            else
                quad(lx + std::min(e, w), lz - streetHalf, lx + std::max(e, w), hz + streetHalf,
                     0.008f, kKerb);
        }
        // A street is drawn in one piece, so its pattern starts at 0.
        AddDashes(geo, s, 0, 0, origin, kWhiteLine);
    }
    GrowBounds(geo);
}

// [SECTION] Terrain
TerrainField::TerrainField(const MapLayout& layout) {
    std::vector<Sample> samples;
    for (const HighwayLayout& h : layout.highways)
        for (const Vector3& p : h.centre) samples.push_back({p.x, p.z, p.y, h.profile.HalfWidth()});
    // A grid of samples 10 m apart, reaching 20 m past the streets, stands for the city's plate: a
    // 160 m square city gives 21 x 21 = 441 of them.
    for (const CityLayout& c : layout.cities)
        for (float x = -c.halfWidth - 20; x <= c.halfWidth + 20; x += 10)
            for (float z = -c.halfDepth - 20; z <= c.halfDepth + 20; z += 10)
                samples.push_back({c.center.x + x, c.center.z + z, c.center.y, 5});
    // An empty map still gets one sample, so samples[0] can be read and a field of 16 x 16 cells
    // results.
    if (samples.empty()) samples.push_back({0, 0, 0, 0});
    Vector2 lo(samples[0].x, samples[0].z), hi = lo;
    float minY = samples[0].y;
    for (const Sample& s : samples) {
        lo = glm::min(lo, Vector2(s.x, s.z)), hi = glm::max(hi, Vector2(s.x, s.z));
        minY = std::min(minY, s.y);
    }
    // Used where no road or city is within reach.
    fallback_ = minY - 3;
    constexpr float kMargin = 800;
    // Rounded outward to whole cells. If the only sample has x = 130, the edges -670 and 930
    // become -700 and 1000, which makes 17 cells.
    min_ = glm::floor((lo - kMargin) / kCellM) * kCellM;
    Vector2 max = glm::ceil((hi + kMargin) / kCellM) * kCellM;
    cellsX_ = int((max.x - min_.x) / kCellM), cellsZ_ = int((max.y - min_.y) / kCellM);
    // HeightAt repeats this number to find the buckets again, so the two have to stay equal.
    constexpr float kBucket = 200;
    bucketMin_ = min_;
    // The extra bucket keeps a point exactly on the far edge in range.
    bucketsX_ = int(std::ceil((max.x - min_.x) / kBucket)) + 1;
    bucketsZ_ = int(std::ceil((max.y - min_.y) / kBucket)) + 1;
    buckets_.assign(size_t(bucketsX_ * bucketsZ_), {});
    for (const Sample& s : samples) {
        // The cast cuts towards zero, which equals rounding down here because every sample lies at
        // least 800 m inside the lower edges.
        int bx = int((s.x - bucketMin_.x) / kBucket), bz = int((s.z - bucketMin_.y) / kBucket);
        buckets_[size_t(bz * bucketsX_ + bx)].push_back(s);
    }
}

// Each sample within reach sets a ceiling and the lowest one wins, so more samples can lower the
// ground but never raise it. A sample at height 10 with a half width of 4.5, seen from 104.5 m
// away, allows 10 - 1.5 - 0.015 x 100 = 7.
float TerrainField::HeightAt(float x, float z) const {
    // Under a road within reach the ground stays 1.5 m below it and falls away gently; any
    // triangle of the field that a road crosses has all three corners within this reach.
    constexpr float kReach = 600, kBucket = 200, kBelow = 1.5f, kSlope = 0.015f;
    float best = INFINITY;
    int bx = int((x - bucketMin_.x) / kBucket), bz = int((z - bucketMin_.y) / kBucket);
    // 600 / 200 gives three buckets each way, a 7 x 7 block clipped to the field. The buckets only
    // narrow the search; the distance test below decides.
    int r = int(std::ceil(kReach / kBucket));
    for (int i = std::max(0, bx - r); i <= std::min(bucketsX_ - 1, bx + r); ++i)
        for (int k = std::max(0, bz - r); k <= std::min(bucketsZ_ - 1, bz + r); ++k)
            for (const Sample& s : buckets_[size_t(k * bucketsX_ + i)]) {
                float d = std::hypot(s.x - x, s.z - z);
                if (d > kReach) continue;
                // The slope starts at the edge of the surface, not at its centre, so the full
                // width of a road gets the same clearance.
                best = std::min(best, s.y - kBelow - kSlope * std::max(0.f, d - s.halfWidth));
            }
    return std::isfinite(best) ? best : fallback_;
}

// `collider` and `geo` have to arrive empty, since indices count from zero. A tile of 10 cells has
// 11 corners each way, and its last row is the first row of the next tile: the same field position
// gives the same height, so the tiles meet.
void BuildTerrainTile(const TerrainField& field, int cx0, int cz0, int cells, const Vector3& origin,
                      ColliderMesh& collider, RoadChunkGeometry& geo) {
    const int cx1 = std::min(field.cellsX(), cx0 + cells),
              cz1 = std::min(field.cellsZ(), cz0 + cells);
    const int nx = cx1 - cx0 + 1, nz = cz1 - cz0 + 1;
    // A tile that starts at or past the far edge has no cells and leaves both outputs untouched.
    if (nx < 2 || nz < 2) return;
    const float cell = TerrainField::kCellM;
    for (int k = 0; k < nz; ++k)
        for (int i = 0; i < nx; ++i) {
            float x = field.minCorner().x + float(cx0 + i) * cell;
            float z = field.minCorner().y + float(cz0 + k) * cell;
            collider.vertices.push_back(Vector3(x, field.HeightAt(x, z), z) - origin);
        }
    for (int k = 0; k + 1 < nz; ++k)
        for (int i = 0; i + 1 < nx; ++i) {
            int a = k * nx + i;
            UpQuad(collider.indices, collider.vertices, a, a + 1, a + 1 + nx, a + nx);
        }
    geo.vertices = collider.vertices;
    geo.indices.assign(collider.indices.begin(), collider.indices.end());
    geo.normals.assign(geo.vertices.size(), Vector3(0));
    for (size_t t = 0; t < geo.indices.size(); t += 3) {
        Vector3 n = Normal(geo.vertices[geo.indices[t]], geo.vertices[geo.indices[t + 1]],
                           geo.vertices[geo.indices[t + 2]]);
        // Unit normals are summed, so each face weighs the same whatever its size. None points
        // down and every corner belongs to at least one triangle, so the sum does not cancel
        // before it is normalised.
        for (int k = 0; k < 3; ++k) geo.normals[geo.indices[t + k]] += n;
    }
    for (size_t v = 0; v < geo.vertices.size(); ++v) {
        geo.normals[v] = glm::normalize(geo.normals[v]);
        // Drier ground on slopes and far below the roads.
        float dry = std::clamp(
            1 - geo.normals[v].y * 1.05f + 0.02f * std::max(0.f, -geo.vertices[v].y - origin.y),
            0.f, 1.f);
        // Level ground at or above y = 0 stays fully green, as 1 - 1.05 clamps to 0. Vertices are
        // relative, so -y - origin.y is the depth below world height 0: level ground 20 m down
        // gets -0.05 + 0.4 = 0.35, about a third of the way to kDryGrass.
        geo.colors.push_back({kGrass.r + (kDryGrass.r - kGrass.r) * dry,
                              kGrass.g + (kDryGrass.g - kGrass.g) * dry,
                              kGrass.b + (kDryGrass.b - kGrass.b) * dry, 1});
    }
    GrowBounds(geo);
}

}  // namespace boleia::content

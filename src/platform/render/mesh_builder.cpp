// MeshBuilder: boxes, cylinders, wheels, planes, ribbons and tubes built in code.
#include "platform/render/mesh_builder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace boleia::MeshBuilder {
namespace {

// Each builder below fills a local Builder with positions, normals, uv and indices, then hands
// them over to a Mesh, so no state is shared between calls. Vertices go in before the triangles
// that use them, because Tri reads their positions to pick the winding from an outward direction.
// Ring shapes place their points with RingPoint and convert segment numbers to angles with kTau.
// Ribbon and BuildTube instead derive a frame of perpendicular directions at each path point and
// join neighbouring cross-sections with quads.
constexpr float kTau = 2 * std::numbers::pi_v<float>;

struct Builder {
    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    std::vector<uint32_t> indices;

    uint32_t Add(Vector3 p, Vector3 normal, Vector2 t) {
        v.push_back(p), n.push_back(normal), uv.push_back(t);
        return uint32_t(v.size() - 1);
    }
    // A triangle facing `outward`: its winding is chosen so the face is front from that side.
    void Tri(std::vector<uint32_t>& out, uint32_t a, uint32_t b, uint32_t c, Vector3 outward) {
        // The cross product points to the side from which a, b, c is already in front order; a
        // negative dot with `outward` means the opposite side, and swapping two corners reverses
        // it. Only the sign matters, so `outward` need not be unit length, but it must not be zero
        // or lie in the face.
        Vector3 face = glm::cross(v[b] - v[a], v[c] - v[a]);
        if (glm::dot(face, outward) < 0) std::swap(b, c);
        out.insert(out.end(), {a, b, c});
    }
    // Corners must follow the perimeter, since the split runs along the diagonal a-c. Each half is
    // oriented separately, so callers need not care about the direction of travel round the quad.
    void Quad(std::vector<uint32_t>& out, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
              Vector3 outward) {
        Tri(out, a, b, c, outward);
        Tri(out, a, c, d, outward);
    }
    // Moves the arrays out, so a Builder is finished once. With `parts`, its lists become the
    // submeshes and the builder's own `indices` are ignored.
    std::shared_ptr<Mesh> Finish(const char* name,
                                 const std::vector<std::vector<uint32_t>>* parts = nullptr) {
        auto mesh = std::make_shared<Mesh>();
        mesh->name = name;
        mesh->SetVertices(std::move(v));
        mesh->SetNormals(std::move(n));
        mesh->SetUV(std::move(uv));
        if (parts)
            mesh->SetSubMeshes(*parts);
        else
            mesh->SetTriangles(std::move(indices));
        return mesh;
    }
};

// A perpendicular to `d` that is stable for axis-aligned directions.
Vector3 AnyPerpendicular(Vector3 d) {
    // Crossing with a parallel vector gives zero, which cannot be normalised. For a unit `d`, Y is
    // used only while it is at least about 26 degrees away; a vertical `d` takes X instead.
    Vector3 helper = std::abs(d.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
    return glm::normalize(glm::cross(helper, d));
}

// Ring of a cylinder-like shape about `axis` (unit x, y or z basis picked by caller).
Vector3 RingPoint(int axis, float angle, float radius, float along) {
    // Axis 0 puts the ring around X, with angle 0 at +Y; other values put it around Y, with angle
    // 0 at +X. Radius 1 and `along` 0 give the unit outward normal, which is how the callers use
    // it.
    float c = std::cos(angle) * radius, s = std::sin(angle) * radius;
    if (axis == 0) return {along, c, s};
    return {c, along, s};
}

}  // namespace

std::shared_ptr<Mesh> Box(Vector3 size, Vector3 center) {
    Builder b;
    // Negative sizes give the same box as positive ones.
    Vector3 h = glm::abs(size) * 0.5f;
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {1.f, -1.f}) {
            Vector3 normal(0);
            normal[axis] = sign;
            // The two axes that span the face: for axis 1 (Y) they are 2 (Z) and 0 (X).
            int u = (axis + 1) % 3, w = (axis + 2) % 3;
            uint32_t first = uint32_t(b.v.size());
            // Listed round the perimeter, as Quad needs; the same -1/1 pairs are mapped to 0/1 for
            // uv.
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (auto& c : corners) {
                Vector3 p(0);
                p[axis] = sign * h[axis];
                p[u] = c[0] * h[u];
                p[w] = c[1] * h[w];
                b.Add(center + p, normal, {(c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f});
            }
            b.Quad(b.indices, first, first + 1, first + 2, first + 3, normal);
        }
    return b.Finish("Box");
}

std::shared_ptr<Mesh> Cylinder(float radius, float height, int segments) {
    // Three is the least that encloses an area; it also keeps the sum of two neighbouring side
    // normals away from zero.
    segments = std::max(3, segments);
    Builder b;
    float half = height * 0.5f;
    for (int i = 0; i <= segments; ++i) {  // side, seam duplicated for uv
        float a = kTau * float(i) / float(segments);
        Vector3 normal = RingPoint(1, a, 1, 0);
        b.Add(RingPoint(1, a, radius, -half), normal, {float(i) / float(segments), 0});
        b.Add(RingPoint(1, a, radius, half), normal, {float(i) / float(segments), 1});
    }
    for (int i = 0; i < segments; ++i) {
        uint32_t k = uint32_t(i * 2);
        // Column i holds its bottom vertex at 2i and its top at 2i + 1, so the next column starts
        // at k + 2. The sum of both column normals points out through the middle of the facet.
        Vector3 out = b.n[k] + b.n[k + 2];
        b.Quad(b.indices, k, k + 2, k + 3, k + 1, out);
    }
    for (float sign : {1.f, -1.f}) {  // caps
        Vector3 normal(0, sign, 0);
        // Caps get their own vertices because their normals point along Y, while the side's point
        // outwards; sharing them would smear the light over the edge.
        uint32_t centre = b.Add({0, sign * half, 0}, normal, {0.5f, 0.5f});
        uint32_t first = uint32_t(b.v.size());
        for (int i = 0; i < segments; ++i) {
            float a = kTau * float(i) / float(segments);
            b.Add(RingPoint(1, a, radius, sign * half), normal,
                  {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
        }
        // A cap has no duplicated seam vertex, so the last triangle wraps to the first: with 24
        // segments, i = 23 joins vertices 23 and 0.
        for (int i = 0; i < segments; ++i)
            b.Tri(b.indices, centre, first + uint32_t(i), first + uint32_t((i + 1) % segments),
                  normal);
    }
    return b.Finish("Cylinder");
}

std::shared_ptr<Mesh> Wheel(float radius, float width, int segments, float hubRatio) {
    segments = std::max(3, segments);
    // Keeps both the sidewall ring and the rim disc from shrinking to nothing.
    hubRatio = std::clamp(hubRatio, 0.05f, 0.95f);
    Builder b;
    std::vector<uint32_t> tyre, rim;
    float half = width * 0.5f;
    for (int i = 0; i <= segments; ++i) {  // tread
        float a = kTau * float(i) / float(segments);
        Vector3 normal = RingPoint(0, a, 1, 0);
        b.Add(RingPoint(0, a, radius, -half), normal, {float(i) / float(segments), 0});
        b.Add(RingPoint(0, a, radius, half), normal, {float(i) / float(segments), 1});
    }
    for (int i = 0; i < segments; ++i) {
        uint32_t k = uint32_t(i * 2);
        b.Quad(tyre, k, k + 2, k + 3, k + 1, b.n[k] + b.n[k + 2]);
    }
    float hub = radius * hubRatio;
    // With a width of 0.2 the tyre edge is at 0.1 and the rim at 0.1 - 0.012 = 0.088, so the
    // sidewall slopes inwards to meet it.
    float inset = width * 0.06f;  // the rim sits a little inside the sidewall
    for (float sign : {1.f, -1.f}) {
        Vector3 normal(sign, 0, 0);
        uint32_t outerFirst = uint32_t(b.v.size());
        for (int i = 0; i < segments; ++i) {  // sidewall annulus
            float a = kTau * float(i) / float(segments);
            b.Add(RingPoint(0, a, radius, sign * half), normal, {0, 0});
            b.Add(RingPoint(0, a, hub, sign * (half - inset)), normal, {0, 0});
        }
        for (int i = 0; i < segments; ++i) {
            // Outer vertices are even and hub vertices odd within this side's block; the modulo
            // closes the ring.
            uint32_t k = outerFirst + uint32_t(i * 2);
            uint32_t next = outerFirst + uint32_t(((i + 1) % segments) * 2);
            b.Quad(tyre, k, next, next + 1, k + 1, normal);
        }
        uint32_t centre = b.Add({sign * (half - inset), 0, 0}, normal, {0.5f, 0.5f});
        uint32_t first = uint32_t(b.v.size());
        for (int i = 0; i < segments; ++i) {
            float a = kTau * float(i) / float(segments);
            // Repeats the hub positions of the sidewall, because the rim needs disc uv where the
            // tyre has 0,0.
            b.Add(RingPoint(0, a, hub, sign * (half - inset)), normal,
                  {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
        }
        for (int i = 0; i < segments; ++i)
            b.Tri(rim, centre, first + uint32_t(i), first + uint32_t((i + 1) % segments), normal);
    }
    // The order fixes the submesh numbers, and with them which material each part gets.
    std::vector<std::vector<uint32_t>> parts{std::move(tyre), std::move(rim)};
    return b.Finish("Wheel", &parts);
}

std::shared_ptr<Mesh> Plane(float width, float depth, int cellsX, int cellsZ) {
    cellsX = std::max(1, cellsX), cellsZ = std::max(1, cellsZ);
    Builder b;
    const Vector3 up(0, 1, 0);
    for (int z = 0; z <= cellsZ; ++z)
        for (int x = 0; x <= cellsX; ++x) {
            float u = float(x) / float(cellsX), w = float(z) / float(cellsZ);
            b.Add({(u - 0.5f) * width, 0, (w - 0.5f) * depth}, up, {u, w});
        }
    for (int z = 0; z < cellsZ; ++z)
        for (int x = 0; x < cellsX; ++x) {
            // A row holds cellsX + 1 vertices. With cellsX = 2, the cell at x = 1, z = 0 has a = 1
            // and c = 4, giving the corners 1, 2, 5, 4.
            uint32_t a = uint32_t(z * (cellsX + 1) + x);
            uint32_t c = a + uint32_t(cellsX + 1);
            b.Quad(b.indices, a, a + 1, c + 1, c, up);
        }
    return b.Finish("Plane");
}

std::shared_ptr<Mesh> Ribbon(std::span<const Vector3> points, float width, Vector3 up) {
    Builder b;
    if (points.size() < 2) return b.Finish("Ribbon");
    up = glm::length(up) > 1e-6f ? glm::normalize(up) : Vector3(0, 1, 0);
    float along = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        // An inner point takes its direction from both neighbours; an end point stands in for its
        // missing neighbour and so uses its single segment.
        Vector3 prev = points[i > 0 ? i - 1 : i], next = points[i + 1 < points.size() ? i + 1 : i];
        Vector3 dir = next - prev;
        // Happens when neighbours coincide, for instance where the path doubles back on itself;
        // normalising zero would spread NaN into the mesh.
        if (glm::length(dir) < 1e-6f) dir = Vector3(0, 0, 1);
        dir = glm::normalize(dir);
        Vector3 side = glm::cross(up, dir);  // right-hand side of travel in a left-handed space
        // The path runs along `up` here, so the cross product gives no sideways direction.
        if (glm::length(side) < 1e-6f) side = AnyPerpendicular(dir);
        side = glm::normalize(side);
        // This is `up` with its part along the path removed, so the normal stays on the `up` side
        // and tilts with slopes.
        Vector3 normal = glm::normalize(glm::cross(dir, side));
        if (i > 0) along += glm::length(points[i] - points[i - 1]);
        b.Add(points[i] - side * (width * 0.5f), normal, {0, along});
        b.Add(points[i] + side * (width * 0.5f), normal, {1, along});
    }
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        uint32_t k = uint32_t(i * 2);
        b.Quad(b.indices, k, k + 1, k + 3, k + 2, b.n[k] + b.n[k + 2]);
    }
    return b.Finish("Ribbon");
}

void BuildTube(Mesh& mesh, std::span<const Vector3> points, float radius, int sides) {
    sides = std::max(3, sides);
    Builder b;
    if (points.size() >= 2) {
        Vector3 prevNormal(0);
        for (size_t i = 0; i < points.size(); ++i) {
            // Unit directions are summed, so a long segment does not outweigh a short one.
            // Coincident points add nothing, and opposite directions cancel to zero, which falls
            // back to +Z.
            Vector3 dir(0);
            if (i > 0 && glm::length(points[i] - points[i - 1]) > 1e-9f)
                dir += glm::normalize(points[i] - points[i - 1]);
            if (i + 1 < points.size() && glm::length(points[i + 1] - points[i]) > 1e-9f)
                dir += glm::normalize(points[i + 1] - points[i]);
            dir = glm::length(dir) > 1e-9f ? glm::normalize(dir) : Vector3(0, 0, 1);
            // Carry the ring's reference direction along the path so the tube does not twist.
            Vector3 normal =
                i == 0 ? AnyPerpendicular(dir) : prevNormal - dir * glm::dot(prevNormal, dir);
            // The carried direction vanishes when the path turns to run along it; a new
            // perpendicular is then picked.
            normal = glm::length(normal) > 1e-6f ? glm::normalize(normal) : AnyPerpendicular(dir);
            prevNormal = normal;
            Vector3 binormal = glm::cross(dir, normal);
            // One vertex more than `sides`, so u can reach 1 at the seam instead of jumping back
            // to 0.
            for (int s = 0; s <= sides; ++s) {
                float a = kTau * float(s) / float(sides);
                Vector3 out = normal * std::cos(a) + binormal * std::sin(a);
                b.Add(points[i] + out * radius, out, {float(s) / float(sides), float(i)});
            }
        }
        uint32_t ring = uint32_t(sides + 1);
        for (size_t i = 0; i + 1 < points.size(); ++i)
            for (int s = 0; s < sides; ++s) {
                // With 3 sides a ring has 4 vertices; point 1, side 2 gives a = 6 and c = 10,
                // hence the quad 6, 7, 11, 10.
                uint32_t a = uint32_t(i) * ring + uint32_t(s);
                uint32_t c = a + ring;
                b.Quad(b.indices, a, a + 1, c + 1, c, b.n[a] + b.n[a + 1] + b.n[c] + b.n[c + 1]);
            }
    }
    // Also runs for fewer than two points, which passes empty arrays on to the mesh.
    mesh.SetVertices(std::move(b.v));
    mesh.SetNormals(std::move(b.n));
    mesh.SetUV(std::move(b.uv));
    mesh.SetTriangles(std::move(b.indices));
}

std::shared_ptr<Mesh> Tube(std::span<const Vector3> points, float radius, int sides) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Tube";
    BuildTube(*mesh, points, radius, sides);
    return mesh;
}

}  // namespace boleia::MeshBuilder

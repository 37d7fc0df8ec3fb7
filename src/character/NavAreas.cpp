// NavAreas: gathers the static colliders of an area into triangles and builds its mesh.
#include "character/NavAreas.h"

#include <array>

#include "platform/core/log.h"
#include "platform/physics/physics.h"

namespace boleia {

namespace {

// Gathers world-space triangles from colliders into one vertex list and one index list, fits the
// area's height to them and hands both to NavMesh::Build. EnsureNavArea skips all this when the
// point lies well inside an existing mesh. Otherwise Static filters the colliders and Overlaps
// drops what is outside the area; boxes then go through AddBox, while mesh colliders are cut down
// triangle by triangle.
bool Overlaps(const Bounds& a, const Bounds& b) {
    // The boxes meet when, on each axis, the centres are no farther apart than the summed extents.
    // Touching counts, so a flat triangle with zero height can still overlap.
    Vector3 d = glm::abs(a.center - b.center), e = a.extents + b.extents;
    return d.x <= e.x && d.y <= e.y && d.z <= e.z;
}

// A box's twelve triangles, each wound so that its face points out of the box.
void AddBox(const BoxCollider& box, std::vector<Vector3>& v, std::vector<int>& idx) {
    Matrix4 m = box.transform().localToWorldMatrix();
    Vector3 h = box.size * 0.5f;
    // Bit 0 of the index picks the x side, bit 1 the y side and bit 2 the z side: corner 5 is +x,
    // -y, +z.
    std::array<Vector3, 8> c;
    for (int i = 0; i < 8; ++i)
        c[size_t(i)] =
            Vector3(m * Vector4(box.center + Vector3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y,
                                                     i & 4 ? h.z : -h.z),
                                1));
    Vector3 mid(0);
    for (const Vector3& p : c) mid += p / 8.f;
    // Each face lists its corners around the rim, so the triangles 0-1-2 and 0-2-3 of a row cover
    // it without overlapping.
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    int base = int(v.size());
    v.insert(v.end(), c.begin(), c.end());
    for (const auto& f : faces)
        for (auto [a, b, cc] : {std::array<int, 3>{f[0], f[1], f[2]}, {f[0], f[2], f[3]}}) {
            Vector3 pa = c[size_t(a)], pb = c[size_t(b)], pc = c[size_t(cc)];
            Vector3 out = (pa + pb + pc) / 3.f - mid;
            // A normal pointing back towards the box's middle means the winding is reversed, and
            // swapping two corners flips it. This also covers boxes mirrored by a negative scale.
            if (glm::dot(glm::cross(pb - pa, pc - pa), out) < 0) std::swap(b, cc);
            idx.insert(idx.end(), {base + a, base + b, base + cc});
        }
}

bool Static(const Collider& c) {
    if (c.isTrigger || !c.gameObject().activeInHierarchy()) return false;
    Rigidbody* rb = c.attachedRigidbody();
    return !rb;  // trucks, trailers and traffic move
}

}  // namespace

bool EnsureNavArea(World& world, const Vector3& centre, std::string* error) {
    NavigationSystem& nav = NavigationSystem::Of(world);
    if (const NavMesh* m = nav.MeshAt(centre)) {
        // Near the edge of an area, the next one is built around the point.
        Vector3 lo = m->area().min(), hi = m->area().max();
        // The margin is 24 m, so a 120 m area serves only its middle 72 m: a point 30 m from the
        // side reuses the mesh, one at 20 m gets a new area.
        float margin = kNavAreaSizeM * 0.2f;
        if (centre.x - lo.x > margin && hi.x - centre.x > margin && centre.z - lo.z > margin &&
            hi.z - centre.z > margin)
            return true;
    }
    Bounds area{centre, Vector3(kNavAreaSizeM * 0.5f, 60, kNavAreaSizeM * 0.5f)};
    std::vector<Vector3> v;
    std::vector<int> idx;
    // Once per area: a scan of the scene's colliders.
    for (BoxCollider* box : world.FindObjectsOfType<BoxCollider>()) {
        if (!Static(*box)) continue;
        Matrix4 m = box->transform().localToWorldMatrix();
        Bounds b = Bounds{box->center, box->size * 0.5f}.Transformed(m);
        if (Overlaps(b, area)) AddBox(*box, v, idx);
    }
    for (MeshCollider* mesh : world.FindObjectsOfType<MeshCollider>()) {
        if (!Static(*mesh) || mesh->vertices.empty()) continue;
        Matrix4 m = mesh->transform().localToWorldMatrix();
        // Triangles share no vertices here: each kept one appends three, and base follows the
        // length of v so the indices stay right after earlier colliders.
        int base = int(v.size());
        std::vector<int> keep;
        for (size_t t = 0; t + 2 < mesh->indices.size(); t += 3) {
            Vector3 p[3];
            for (int k = 0; k < 3; ++k)
                p[k] =
                    Vector3(m * Vector4(mesh->vertices[size_t(mesh->indices[t + size_t(k)])], 1));
            Vector3 lo = glm::min(p[0], glm::min(p[1], p[2])),
                    hi = glm::max(p[0], glm::max(p[1], p[2]));
            // Tested by its bounding box and kept whole, so a large ground triangle may reach far
            // beyond the area.
            if (!Overlaps(Bounds::FromMinMax(lo, hi), area)) continue;
            for (int k = 0; k < 3; ++k) {
                v.push_back(p[k]);
                keep.push_back(base++);
            }
        }
        idx.insert(idx.end(), keep.begin(), keep.end());
    }
    // The area's height follows what is in it.
    if (!v.empty()) {
        float lo = 1e9f, hi = -1e9f;
        // Only vertices inside the footprint count. If there are none, as with a ground plane
        // whose corners all lie outside, lo stays above hi and the full 60 m up and down remains.
        for (const Vector3& p : v)
            if (std::abs(p.x - centre.x) <= area.extents.x &&
                std::abs(p.z - centre.z) <= area.extents.z)
                lo = std::min(lo, p.y), hi = std::max(hi, p.y);
        if (lo <= hi) {
            lo = std::max(lo, centre.y - 60);
            // With the centre at height 10 and vertices from 8 to 12, lo is 8 and hi 15, giving a
            // middle of 11.5 and a half height of 4.5.
            hi = std::min(hi + 3, centre.y + 60);
            area.center.y = (lo + hi) * 0.5f;
            area.extents.y = std::max(2.f, (hi - lo) * 0.5f + 1);
        }
    }
    std::string why;
    auto mesh = NavMesh::Build(v, idx, area, {}, &why);
    if (!mesh) {
        Log::Warning("[NAV] no walking area around (" + std::to_string(int(centre.x)) + ", " +
                     std::to_string(int(centre.z)) + "): " + why);
        if (error) *error = why;
        return false;
    }
    // Logged before the move below, after which mesh may be empty.
    Log::Info("[NAV] walking area around (" + std::to_string(int(centre.x)) + ", " +
              std::to_string(int(centre.z)) + "): " + std::to_string(mesh->polygonCount()) +
              " polygons");
    nav.Add(std::move(mesh));
    return true;
}

}  // namespace boleia

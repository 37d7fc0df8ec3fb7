// BuildingMeshes: walls with bay-and-floor UVs, roofs, dock doors; cached by size.
#include "content/map/BuildingMeshes.h"

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "content/map/MapTextures.h"

namespace boleia::content {

namespace {

struct Parts {
    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    std::vector<std::vector<uint32_t>> lists;
    explicit Parts(int count) : lists(size_t(count)) {}

    // A quad a-b-c-d (in order around it) facing `outward`, with its corners' UVs.
    void Quad(int part, Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector2 ta, Vector2 tb,
              Vector2 tc, Vector2 td, Vector3 outward) {
        const uint32_t k = uint32_t(v.size());
        for (auto [p, t] : {std::pair{a, ta}, {b, tb}, {c, tc}, {d, td}}) {
            v.push_back(p), n.push_back(outward), uv.push_back(t);
        }
        auto tri = [&](uint32_t i, uint32_t j, uint32_t l) {
            Vector3 face = glm::cross(v[j] - v[i], v[l] - v[i]);
            if (glm::dot(face, outward) < 0) std::swap(j, l);
            lists[size_t(part)].insert(lists[size_t(part)].end(), {i, j, l});
        };
        tri(k, k + 1, k + 2);
        tri(k, k + 2, k + 3);
    }

    // A wall from p to q (ground points) between heights y0 and y1, `bays` tiles across and
    // (y1 - y0) / tileHeight tiles up; the tile's top row at each tile's top.
    void Wall(int part, Vector3 p, Vector3 q, float y0, float y1, float bays, float tileHeight) {
        const Vector3 along = q - p;
        const Vector3 outward = glm::normalize(Vector3(-along.z, 0, along.x));
        const float v0 = 0, v1 = (y1 - y0) / tileHeight;
        Quad(part, p + Vector3(0, y0, 0), q + Vector3(0, y0, 0), q + Vector3(0, y1, 0),
             p + Vector3(0, y1, 0), {0, v0}, {bays, v0}, {bays, v1}, {0, v1}, outward);
    }

    // The four walls of a w x d footprint, going round so each faces out.
    void Walls(int part, float w, float d, float y0, float y1, float tileHeight) {
        const float hx = w / 2, hz = d / 2;
        const Vector3 c[4] = {{-hx, 0, -hz}, {-hx, 0, hz}, {hx, 0, hz}, {hx, 0, -hz}};
        for (int i = 0; i < 4; ++i) {
            const Vector3 p = c[i], q = c[(i + 1) % 4];
            const float bays = std::max(1.f, std::round(glm::length(q - p) / kFacadeBayM));
            Wall(part, p, q, y0, y1, bays, tileHeight);
        }
    }

    void Roof(int part, float w, float d, float y) {
        const float hx = w / 2, hz = d / 2;
        Quad(part, {-hx, y, -hz}, {hx, y, -hz}, {hx, y, hz}, {-hx, y, hz}, {0, 0}, {w / 4, 0},
             {w / 4, d / 4}, {0, d / 4}, {0, 1, 0});
    }

    std::shared_ptr<Mesh> Finish(const char* name) {
        auto mesh = std::make_shared<Mesh>();
        mesh->name = name;
        mesh->SetVertices(std::move(v));
        mesh->SetNormals(std::move(n));
        mesh->SetUV(std::move(uv));
        mesh->SetSubMeshes(lists);
        return mesh;
    }
};

int Decimetres(float m) {
    return int(std::lround(m * 10));
}

}  // namespace

std::shared_ptr<Mesh> BuildingMesh(float widthM, float depthM, int floors) {
    static std::map<std::tuple<int, int, int>, std::shared_ptr<Mesh>> cache;
    floors = std::max(1, floors);
    auto& slot = cache[{Decimetres(widthM), Decimetres(depthM), floors}];
    if (slot) return slot;
    Parts parts(3);
    const float top = float(floors) * kFloorM;
    parts.Walls(kBuildingGround, widthM, depthM, 0, kFloorM, kFloorM);
    if (floors > 1) parts.Walls(kBuildingUpper, widthM, depthM, kFloorM, top, kFloorM);
    parts.Roof(kBuildingRoof, widthM, depthM, top);
    slot = parts.Finish("Building");
    return slot;
}

std::shared_ptr<Mesh> WarehouseMesh(float lengthM, float depthM, float heightM, int doors,
                                    float dockHeightM) {
    static std::map<std::tuple<int, int, int, int, int>, std::shared_ptr<Mesh>> cache;
    auto& slot = cache[{Decimetres(lengthM), Decimetres(depthM), Decimetres(heightM), doors,
                        Decimetres(dockHeightM)}];
    if (slot) return slot;
    Parts parts(3);
    parts.Walls(kWarehouseWalls, lengthM, depthM, 0, heightM, heightM / 2);
    parts.Roof(kWarehouseRoof, lengthM, depthM, heightM);
    // Doors 3 m wide, 3.6 m high, a little proud of the +z wall, evenly along it.
    const float doorW = 3, doorH = 3.6f, z = depthM / 2 + 0.05f;
    for (int i = 0; i < doors; ++i) {
        const float x = -lengthM / 2 + lengthM * (float(i) + 0.5f) / float(std::max(doors, 1));
        parts.Quad(kWarehouseDoors, {x - doorW / 2, dockHeightM, z},
                   {x + doorW / 2, dockHeightM, z}, {x + doorW / 2, dockHeightM + doorH, z},
                   {x - doorW / 2, dockHeightM + doorH, z}, {0, 0}, {1, 0}, {1, 1}, {0, 1},
                   {0, 0, 1});
    }
    slot = parts.Finish("Warehouse");
    return slot;
}

}  // namespace boleia::content

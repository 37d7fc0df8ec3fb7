// MapVisuals: chunk meshes, city buildings, roadside trees and sign boards for the map.
#include "content/map/MapVisuals.h"

#include <cmath>
#include <random>
#include <unordered_map>

#include "content/kit/SceneKit.h"
#include "content/map/BuildingMeshes.h"
#include "content/map/ChunkMesh.h"
#include "content/map/DepotYards.h"
#include "content/map/SignText.h"
#include "content/map/StreetLights.h"
#include "jobs/DepotYard.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/mesh_renderer.h"
#include "road/RoadChunkGeometry.h"
#include "road/RoadSign.h"

namespace boleia::content {

namespace {

// Builds what a camera sees of the map under an existing root object: road chunk meshes, city
// buildings, depot yards and warehouses, guard rails, trees and sign boards. AddMapVisuals runs
// the passes in order, sharing one palette and one MapDetailCulling component. Each pass reads the
// layout or the components already in the tree, builds meshes and paints them onto objects; all
// but the chunk pass also register distance culling groups. The building and warehouse passes both
// work from LayOutDepotYards, so houses keep clear of depot ground. Once every group is
// registered, they are all switched off together, so that step has to stay last.
constexpr Color kFacades[] = {{0.78f, 0.74f, 0.66f}, {0.62f, 0.60f, 0.58f}, {0.80f, 0.62f, 0.48f},
                              {0.55f, 0.62f, 0.70f}, {0.88f, 0.86f, 0.80f}, {0.66f, 0.45f, 0.38f}};
constexpr Color kShopTints[] = {{1, 1, 1}, {1, 0.95f, 0.85f}, {0.9f, 0.95f, 1}};
constexpr Color kRoof{0.32f, 0.31f, 0.30f};
constexpr Color kWarehouseWall{0.78f, 0.80f, 0.82f}, kWarehouseRoofColor{0.45f, 0.47f, 0.5f};
constexpr Color kDock{0.62f, 0.61f, 0.58f};
constexpr Color kRailSteel{0.72f, 0.74f, 0.76f}, kRailPost{0.5f, 0.5f, 0.52f};
constexpr Color kTrunk{0.36f, 0.25f, 0.16f};
// AddRoadsideTrees picks from these with rng() % 2, so a third colour would go unused until that
// number changes too.
constexpr Color kLeaves[] = {{0.16f, 0.36f, 0.14f}, {0.24f, 0.42f, 0.16f}};
constexpr Color kSignGreen{0.04f, 0.36f, 0.18f}, kSignWhite{0.96f, 0.96f, 0.94f};
constexpr Color kPostGrey{0.55f, 0.56f, 0.58f};

constexpr float kTreeStretchM = 400;  // one culling group per this much highway
constexpr float kTreeDrawM = 900;     // trees beyond are not drawn
// Also the draw distance of the depot yards and the warehouses, not just the city buildings.
constexpr float kBuildingDrawM = 1600;
constexpr float kSignDrawM = 700;

// `parts` joined into one mesh, part i as submesh i.
std::shared_ptr<Mesh> Join(std::initializer_list<std::shared_ptr<Mesh>> parts) {
    // Vertices, normals and uv are appended side by side, so every part needs as many normals and
    // uvs as vertices, or the later parts' data slips out of step.
    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    std::vector<std::vector<uint32_t>> lists;
    for (const auto& p : parts) {
        // Each part's indices count from its own first vertex, so they are shifted by what is
        // already stored: after a part with 24 vertices, index 0 of the next becomes 24.
        const uint32_t base = uint32_t(v.size());
        v.insert(v.end(), p->vertices().begin(), p->vertices().end());
        n.insert(n.end(), p->normals().begin(), p->normals().end());
        uv.insert(uv.end(), p->uv().begin(), p->uv().end());
        auto& list = lists.emplace_back();
        for (uint32_t i : p->indices()) list.push_back(base + i);
    }
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(std::move(v));
    mesh->SetNormals(std::move(n));
    mesh->SetUV(std::move(uv));
    mesh->SetSubMeshes(lists);
    return mesh;
}

// Changes the given mesh itself and returns the same pointer, so pass a freshly built one; a mesh
// in use elsewhere would move there as well. Normals need no update because a translation doesn't
// turn them.
std::shared_ptr<Mesh> Moved(std::shared_ptr<Mesh> mesh, const Vector3& by) {
    std::vector<Vector3> v = mesh->vertices();
    for (Vector3& p : v) p += by;
    mesh->SetVertices(std::move(v));
    return mesh;
}

// Highway centre points in 50 m cells, to keep trees off every road.
class RoadProximity {
public:
    // Files every centre point under its 50 m cell along with its road's half width, so Near can
    // test a spot against roads of different widths without walking all the highways.
    explicit RoadProximity(const MapLayout& layout) {
        for (const HighwayLayout& h : layout.highways)
            for (const Vector3& p : h.centre)
                cells_[Key(p.x, p.z)].push_back({p.x, p.z, h.profile.HalfWidth()});
    }
    // Whether (x, z) is within `clearM` of the edge of any highway.
    bool Near(float x, float z, float clearM) const {
        // Searches the spot's cell and its eight neighbours, which is sure to cover 50 m around
        // it. Half width plus clearM must therefore stay within 50 m, or a road could be missed.
        // Distances are to the centre points, not to the line between them, so the samples must
        // lie close together. In a stored entry, s.y is the world z and s.z the half width.
        const int64_t cx = Cell(x), cz = Cell(z);
        for (int64_t i = cx - 1; i <= cx + 1; ++i)
            for (int64_t k = cz - 1; k <= cz + 1; ++k) {
                auto it = cells_.find(Pack(i, k));
                if (it == cells_.end()) continue;
                for (const Vector3& s : it->second)
                    if (std::hypot(s.x - x, s.y - z) < s.z + clearM) return true;
            }
        return false;
    }

private:
    static constexpr float kCell = 50;
    // Floor rather than a plain cast, so cells keep their size across zero: x = -10 falls in cell
    // -1, while truncation would put it in cell 0 with x = 10.
    static int64_t Cell(float v) { return int64_t(std::floor(v / kCell)); }
    // i takes the upper 32 bits and k the lower. The mask matters for negative k, whose sign bits
    // would otherwise run over the half that holds i.
    static int64_t Pack(int64_t i, int64_t k) { return (i << 32) ^ (k & 0xffffffff); }
    static int64_t Key(float x, float z) { return Pack(Cell(x), Cell(z)); }
    std::unordered_map<int64_t, std::vector<Vector3>> cells_;  // x, z, half width
};

// Tests each city's axis-aligned rectangle, grown by marginM on all four sides. A point exactly on
// the grown border counts as outside.
bool InCity(const MapLayout& layout, float x, float z, float marginM) {
    for (const CityLayout& c : layout.cities)
        if (std::abs(x - c.center.x) < c.halfWidth + marginM &&
            std::abs(z - c.center.z) < c.halfDepth + marginM)
            return true;
    return false;
}

}  // namespace

// [SECTION] Chunks
int AddChunkVisuals(GameObject& root, MapPalette& palette) {
    // Fills the "Visual" child that a chunk already has; chunks lacking one, or with no indices,
    // are skipped and not counted. No culling group is registered here, so the roads stay active
    // when AddMapVisuals hides the rest.
    int n = 0;
    for (RoadChunkGeometry* geo : root.GetComponentsInChildren<RoadChunkGeometry>(true)) {
        Transform* visual = geo->transform().Find("Visual");
        if (!visual || geo->indices.empty()) continue;
        ChunkMesh built = BuildChunkMesh(*geo, palette, geo->transform().position());
        // Flat ground throws no shadow worth its cost in the shadow pass.
        kit::PaintPart(visual->gameObject(), built.mesh, std::move(built.materials), false);
        ++n;
    }
    return n;
}

// [SECTION] Buildings
int AddCityBuildings(GameObject& root, const MapLayout& layout, MapPalette& palette,
                     MapDetailCulling& culling) {
    // Walks the blocks between neighbouring crossings of each north-south street, splits each
    // block into four lots and puts at most one house on a lot. The return value counts houses,
    // not cities.
    Transform* cities = root.transform().Find("Cities");
    if (!cities) return 0;
    std::vector<DepotYardLayout> yards;
    std::string yardError;
    // A failed layout may leave some yards in the list; clearing it means the houses still go up,
    // with no lot held back.
    if (!LayOutDepotYards(layout, yards, yardError)) yards.clear();  // the builder reports it
    auto roof = palette.Lit(kRoof);
    // The fixed seed makes the town come out the same on each run. All cities draw from this one
    // sequence, so an added or removed draw changes every building after it.
    std::mt19937 rng(20240115);
    std::uniform_real_distribution<float> unit(0, 1);
    int count = 0, index = 0;
    for (const CityLayout& c : layout.cities) {
        Transform* city = cities->Find(c.id);
        if (!city) continue;
        GameObject* group = kit::ChildAtWorld(city, "Buildings", c.center);
        const float big = (c.id == "sao_paulo" || c.id == "rio_de_janeiro") ? 2.f : 1.f;
        const float x1 = c.center.x + c.halfWidth;
        const float streetHalf = layout.streetProfile.HalfWidth();
        const float cityRadius = std::hypot(c.halfWidth, c.halfDepth);
        for (const auto& ns : c.streets) {
            // Blocks are laid out to the east of their street, so a street on the city's eastern
            // edge has none and is skipped.
            if (ns.front().x != ns.back().x || ns.front().x >= x1) continue;  // north-south only
            const float bx = ns.front().x;
            for (size_t k = 0; k + 1 < ns.size(); ++k) {
                // The z distance between two crossings also serves as the block's width in x, so
                // blocks are taken to be square. With a street half width of 5.5 m the inset is 8
                // m, and an 80 m block leaves 64 m, or lots of 32 m.
                const float inset = streetHalf + 2.5f, size = ns[k + 1].z - ns[k].z;
                const float lo[2] = {bx + inset, ns[k].z + inset};
                const float hi[2] = {bx + size - inset, ns[k + 1].z - inset};
                const float lotW = (hi[0] - lo[0]) / 2, lotD = (hi[1] - lo[1]) / 2;
                // Also drops blocks whose size is smaller than the two insets, where the lot sides
                // come out negative.
                if (lotW < 4 || lotD < 4) continue;
                for (int lot = 0; lot < 4; ++lot) {
                    if (unit(rng) < 0.15f) continue;  // an open lot now and then
                    // lot % 2 picks the column and lot / 2 the row: lot 0 is at the low x, low z
                    // corner, lot 1 east of it, lots 2 and 3 north of those. Adding 0.5 gives the
                    // middle of the lot.
                    const float cx = lo[0] + lotW * (float(lot % 2) + 0.5f);
                    const float cz = lo[1] + lotD * (float(lot / 2) + 0.5f);
                    // Depot yards and the lanes out of their bays stay open.
                    const GroundRect footprint{{cx - lotW / 2, cz - lotD / 2},
                                               {cx + lotW / 2, cz + lotD / 2}};
                    // The whole lot is tested, not the smaller house, so the gap around a house
                    // stays off the yards too.
                    if (TouchesDepotYard(yards, footprint)) continue;
                    // Taller towards the centre, and in the two big cities.
                    const float central =
                        1 - std::min(1.f, std::hypot(cx - c.center.x, cz - c.center.z) /
                                              std::max(1.f, cityRadius));
                    // central runs from 1 at the city's centre to 0 at its corners. With both
                    // draws at 0.5, a house at the centre gets 6 + 7 + 15 = 28 m, or 56 m in a big
                    // city; at a corner it gets 13 m.
                    const float h = (6 + unit(rng) * 14 + central * 30 * unit(rng)) * big;
                    const int floors = std::max(1, int(std::lround(h / kFloorM)));
                    // Whole metres, so equal buildings share a mesh (and a draw call).
                    const float w = std::round(lotW - 2 - unit(rng) * 2);
                    const float d = std::round(lotD - 2 - unit(rng) * 2);
                    // Raised one centimetre so the base doesn't share a plane with ground at the
                    // city's own height.
                    const Vector3 at(cx, c.center.y + 0.01f, cz);
                    GameObject* b = kit::ChildAtWorld(&group->transform(),
                                                      "Building" + std::to_string(index++), at);
                    const Color facade = kFacades[rng() % std::size(kFacades)];
                    // Shops on the ground floor of most buildings towards the centre.
                    const bool shops = unit(rng) < 0.35f + central * 0.6f;
                    auto ground = shops
                                      ? palette.Textured(kShopTints[rng() % std::size(kShopTints)],
                                                         MapSurface::ShopFront)
                                      : palette.Textured(facade, MapSurface::Facade);
                    kit::PaintPart(*b, BuildingMesh(w, d, floors),
                                   {palette.Textured(facade, MapSurface::Facade), ground, roof},
                                   true);
                    ++count;
                }
            }
        }
        // One group holds a whole city, so its houses appear and vanish together; the radius
        // reaches the corners of the city's rectangle.
        culling.groups.push_back({group, c.center, cityRadius, kBuildingDrawM, -1});
    }
    return count;
}

// [SECTION] Depot yards
int AddDepotYardVisuals(World& world, GameObject& root, MapPalette& palette,
                        MapDetailCulling& culling) {
    // Paints the ground of each DepotYard component already under "Depots": two paved slabs and
    // three lines marking the bay.
    Transform* depots = root.transform().Find("Depots");
    if (!depots) return 0;
    auto paving = palette.Lit({0.36f, 0.36f, 0.37f, 1});
    auto paint = palette.Lit({0.95f, 0.80f, 0.15f, 1});
    int count = 0;
    for (DepotYard* yard : depots->gameObject().GetComponentsInChildren<DepotYard>(true)) {
        const float y = yard->transform().position().y;
        GameObject* patio = kit::ChildAtWorld(&yard->transform(), "Patio", {0, 0, 0});
        // The patio sits at the world origin without rotation because the slabs and lines below
        // are built straight in world coordinates. If it took on the yard's turn, they would land
        // in the wrong place.
        patio->transform().SetRotation(QuaternionIdentity());
        auto slab = [&](const char* name, Vector2 lo, Vector2 hi, float thick) {
            GameObject* go = world.CreateObject(name, &patio->transform());
            // The y of these Vector2 corners is the world z.
            Vector2 c = (lo + hi) * 0.5f, size = hi - lo;
            kit::PaintPart(*go,
                           MeshBuilder::Box({size.x, thick, size.y}, {c.x, y + thick / 2, c.y}),
                           {paving}, false);
        };
        slab("Piso", yard->yardMin, yard->yardMax, 0.01f);
        // Two millimetres thinner than the yard slab, so where the two overlap the yard's surface
        // lies on top and they don't flicker.
        slab("Saida", yard->laneMin, yard->laneMax, 0.008f);
        // Bay lines: both sides of the trailer and its back, 1.8 m off its centre line.
        const Vector3 f = yard->laneDirection, r = glm::cross(Vector3(0, 1, 0), f);
        const Vector3 rear = yard->kingpin - f * kTrailerRearToKingpinM;
        auto line = [&](const char* name, Vector3 a, Vector3 b, float width) {
            GameObject* go = world.CreateObject(name, &patio->transform());
            Vector3 c = (a + b) * 0.5f, d = b - a;
            // The box is aligned to the axes and stretched along the longer of x and z. That fits
            // lanes running along one of them; a diagonal lane would get straight bars instead of
            // slanted ones.
            Vector3 size = std::abs(d.x) > std::abs(d.z) ? Vector3(std::abs(d.x), 0.02f, width)
                                                         : Vector3(width, 0.02f, std::abs(d.z));
            // Centred at y + 0.02 and 0.02 thick, the line spans y + 0.01 to y + 0.03, so it
            // starts exactly on top of the yard slab.
            kit::PaintPart(*go, MeshBuilder::Box(size, {c.x, y + 0.02f, c.z}), {paint}, false);
        };
        for (float side : {-1.f, 1.f})
            line(side < 0 ? "FaixaEsquerda" : "FaixaDireita", rear + r * (1.8f * side),
                 yard->kingpin + f * 2.f + r * (1.8f * side), 0.15f);
        line("FaixaFundo", rear - r * 1.8f, rear + r * 1.8f, 0.15f);
        // The centre has to be given as the kingpin because the patio object itself stands at the
        // world origin.
        culling.groups.push_back({patio, yard->kingpin, 40, kBuildingDrawM, -1});
        ++count;
    }
    return count;
}

// [SECTION] Depot warehouses
int AddDepotWarehouses(World& world, GameObject& root, const MapLayout& layout, MapPalette& palette,
                       MapDetailCulling& culling) {
    // Returns 0 if the yards can't be laid out, since each warehouse's place and facing come from
    // that layout.
    Transform* depots = root.transform().Find("Depots");
    std::vector<DepotYardLayout> yards;
    std::string error;
    if (!depots || !LayOutDepotYards(layout, yards, error)) return 0;
    auto walls = palette.Textured(kWarehouseWall, MapSurface::Warehouse);
    auto doors = palette.Textured({1, 1, 1, 1}, MapSurface::DockDoor);
    auto roof = palette.Lit(kWarehouseRoofColor);
    auto dock = palette.Textured(kDock, MapSurface::Paving);
    constexpr float kHeightM = 8, kDockHeightM = 1.2f, kDockDepthM = 2.2f;
    int count = 0;
    for (const DepotYardLayout& y : yards) {
        Transform* depot = depots->Find(y.depotId);
        const Vector2 size = y.warehouse.max - y.warehouse.min;
        if (!depot || size.x < 8 || size.y < 8) continue;
        // The warehouse's own frame: +z towards the yard, x along its loading side.
        const Vector3 facing = y.warehouseFacing;
        // The facing's stronger axis decides which side of the footprint is the loading side and
        // which is the depth.
        const bool facesAlongZ = std::abs(facing.z) > std::abs(facing.x);
        const float length = facesAlongZ ? size.x : size.y;
        // House and dock together fill the footprint. Facing +z on 30 x 20 m, the house is 30 m
        // long and 17.8 m deep and its centre moves back 1.1 m, which leaves the front 2.2 m for
        // the dock.
        const float depth = (facesAlongZ ? size.y : size.x) - kDockDepthM;
        const Vector2 mid = (y.warehouse.min + y.warehouse.max) * 0.5f;
        const float ground = depot->position().y;
        const Vector3 centre = Vector3(mid.x, ground, mid.y) - facing * (kDockDepthM / 2);
        GameObject* house = kit::ChildAtWorld(depot, "Armazem", centre);
        // A turn of atan2(x, z) about the vertical takes local +z onto the facing, so the dock can
        // be placed at positive z whichever way the warehouse looks.
        house->transform().SetRotation(
            glm::angleAxis(std::atan2(facing.x, facing.z), Vector3(0, 1, 0)));
        // One bay for each full 6 m of length, so 30 m gives 5.
        const int bays = std::max(1, int(length / 6));
        kit::PaintPart(*house, WarehouseMesh(length, depth, kHeightM, bays, kDockHeightM),
                       {walls, doors, roof}, true);
        // The loading dock: a concrete platform at the trailers' bed height along the doors.
        GameObject* platform = world.CreateObject("Doca", &house->transform());
        kit::PaintPart(*platform,
                       MeshBuilder::Box({length, kDockHeightM, kDockDepthM},
                                        {0, kDockHeightM / 2, depth / 2 + kDockDepthM / 2}),
                       {dock}, false);
        culling.groups.push_back({house, centre, length, kBuildingDrawM, -1});
        ++count;
    }
    return count;
}

// [SECTION] Trees
int AddRoadsideTrees(World& world, GameObject& root, const MapLayout& layout,
                     const TerrainField& terrain, MapPalette& palette, MapDetailCulling& culling) {
    // Walks each highway in stretches of about 400 m and scatters trees and bushes on both sides,
    // with one object and one culling group per stretch.
    GameObject* props = world.CreateObject("Props", &root.transform());
    // The trunk spans 0 to 3 m and the crown 2.7 to 6.1 m, overlapping so that no gap shows
    // between them.
    auto detailed = Join({Moved(MeshBuilder::Cylinder(0.22f, 3, 6), {0, 1.5f, 0}),
                          Moved(MeshBuilder::Cylinder(1.9f, 3.4f, 8), {0, 4.4f, 0})});
    // Keeps the same part order as the detailed tree, trunk then crown, so one material list fits
    // both. Trees are painted with this mesh; the pair in culling.lods ties it to the detailed
    // one.
    auto simple = Join({MeshBuilder::Box({0.4f, 3, 0.4f}, {0, 1.5f, 0}),
                        MeshBuilder::Box({3.2f, 3.4f, 3.2f}, {0, 4.4f, 0})});
    auto bush = MeshBuilder::Box({2.2f, 1.4f, 2.2f}, {0, 0.7f, 0});
    culling.lods.push_back({detailed, simple});
    auto trunk = palette.Lit(kTrunk);
    std::mt19937 rng(19650);
    std::uniform_real_distribution<float> unit(0, 1);
    RoadProximity roads(layout);
    int count = 0;
    for (const HighwayLayout& h : layout.highways) {
        const float clear = kEmbankmentWidthM + 3;
        // kHighwaySpacingM must not exceed kTreeStretchM: at zero samples per group the loop over
        // start would not advance.
        const int perGroup = int(kTreeStretchM / kHighwaySpacingM);
        const int n = int(h.centre.size());
        for (int start = 0; start < n; start += perGroup) {
            const int end = std::min(n, start + perGroup);
            const Vector3 mid = h.centre[size_t((start + end) / 2)];
            GameObject* group = nullptr;
            for (int i = start; i < end; i += 2 + int(rng() % 2)) {
                const Vector3 p = h.centre[size_t(i)];
                // The direction runs from the previous sample to the next, held at the ends of the
                // highway, which smooths the sideways offset through curves.
                const Vector3 next =
                    h.centre[size_t(std::min(n - 1, i + 1))] - h.centre[size_t(std::max(0, i - 1))];
                // Coinciding samples give no direction, and normalizing a zero vector would yield
                // invalid positions.
                if (glm::length(next) < 1e-3f) continue;
                const Vector3 right = glm::normalize(Vector3(next.z, 0, -next.x));
                for (float side : {-1.f, -1.f, 1.f, 1.f}) {  // two rows a side, loosely
                    if (unit(rng) < 0.3f) continue;
                    const float off = h.profile.HalfWidth() + clear + unit(rng) * 45;
                    Vector3 at = p + right * (side * off);
                    // The offset was measured from this one sample, so a tree may still land near
                    // another highway, or near a bend of its own; Near checks against all of them.
                    if (InCity(layout, at.x, at.z, 40) || roads.Near(at.x, at.z, clear)) continue;
                    at.y = terrain.HeightAt(at.x, at.z);
                    // Made at the first tree that passes the tests, so a stretch with none leaves
                    // no empty object or culling group behind.
                    if (!group)
                        group =
                            kit::ChildAtWorld(&props->transform(),
                                              h.id + "_" + std::to_string(start / perGroup), mid);
                    GameObject* t = kit::ChildAtWorld(&group->transform(), "Tree", at);
                    t->transform().SetLocalEulerAngles({0, unit(rng) * 360, 0});
                    // A scale of 0.8 to 1.4 makes full trees about 4.9 to 8.5 m tall.
                    const float s = 0.8f + unit(rng) * 0.6f;
                    t->transform().localScale = Vector3(s);
                    auto leaves = palette.Lit(kLeaves[rng() % 2]);
                    if (unit(rng) < 0.25f)
                        kit::PaintPart(*t, bush, {leaves}, false);
                    else
                        kit::PaintPart(*t, simple, {trunk, leaves}, true);
                    ++count;
                }
            }
            if (group)
                culling.groups.push_back({group, mid, kTreeStretchM / 2 + 60, kTreeDrawM, -1});
        }
    }
    return count;
}

// [SECTION] Guard rails
int AddGuardRails(World& world, GameObject& root, const MapLayout& layout, MapPalette& palette,
                  MapDetailCulling& culling) {
    // Builds one mesh per highway chunk, with the rails in submesh 0 and the posts in submesh 1,
    // matching the {steel, posts} order of the materials.
    constexpr float kRailLowM = 0.5f, kRailHighM = 0.82f, kPostEveryM = 4, kEndGapM = 60;
    constexpr float kRailDrawM = 600;
    GameObject* rails = world.CreateObject("Rails", &root.transform());
    auto steel = palette.Lit(kRailSteel), posts = palette.Lit(kRailPost);
    int count = 0;
    for (const HighwayLayout& h : layout.highways) {
        const std::vector<Vector3> sides = SideVectors(h.centre);
        const int n = int(h.centre.size());
        // Offsets to the right of the centre line: both outer edges, and the median's sides.
        std::vector<float> offsets{-(h.profile.HalfWidth() - 0.3f), h.profile.HalfWidth() - 0.3f};
        // Narrower medians get no rails of their own. At exactly 1.5 m, the two rails stand 0.45 m
        // either side of the centre line.
        if (h.profile.median >= 1.5f)
            for (float side : {-1.f, 1.f}) offsets.push_back(side * (h.profile.median / 2 - 0.3f));
        // Distance from the highway's start to each sample, used both for the open ends and for
        // spacing the posts.
        float walked = 0;
        std::vector<float> along(size_t(n), 0);
        for (int i = 1; i < n; ++i)
            along[size_t(i)] = walked +=
                glm::distance(h.centre[size_t(i)], h.centre[size_t(i - 1)]);
        const float total = walked;
        for (int first = 0, index = 0; first + 1 < n; first += kHighwayChunkSamples, ++index) {
            // The last sample is also the first of the next chunk, so rails meet across the border
            // without a gap.
            const int last = std::min(n - 1, first + kHighwayChunkSamples);
            const Vector3 origin = h.centre[size_t(first)];
            std::vector<Vector3> v, nrm;
            std::vector<Vector2> uv;
            std::vector<std::vector<uint32_t>> lists(2);
            auto quad = [&](int part, Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 out) {
                const uint32_t k = uint32_t(v.size());
                // Vertices are kept relative to the chunk's first sample, where the object is
                // placed later, so coordinates stay small far from the world origin.
                for (Vector3 p : {a, b, c, d}) v.push_back(p - origin), nrm.push_back(out);
                uv.insert(uv.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
                Vector3 face = glm::cross(b - a, c - a);
                auto& list = lists[size_t(part)];
                // If the corners wind against the wanted normal, the triangles are flipped, so
                // callers may list a quad's corners in either direction.
                if (glm::dot(face, out) >= 0)
                    list.insert(list.end(), {k, k + 1, k + 2, k, k + 2, k + 3});
                else
                    list.insert(list.end(), {k, k + 2, k + 1, k, k + 3, k + 2});
            };
            for (float off : offsets) {
                const Vector3 towardRoad = off > 0 ? Vector3(-1) : Vector3(1);
                // Posts stand at multiples of 4 m from the highway's start, not the chunk's, so
                // the spacing carries on from chunk to chunk: a chunk starting at 1210 m has its
                // first post at 1212 m.
                float nextPost = std::ceil(along[size_t(first)] / kPostEveryM) * kPostEveryM;
                for (int i = first; i < last; ++i) {
                    // Both ends of the segment must be clear of the 60 m gaps, so a highway
                    // shorter than 120 m gets no rails at all.
                    if (along[size_t(i)] < kEndGapM || along[size_t(i + 1)] > total - kEndGapM)
                        continue;  // cities' gates stay open
                    const Vector3 a = h.centre[size_t(i)] + sides[size_t(i)] * off;
                    const Vector3 b = h.centre[size_t(i + 1)] + sides[size_t(i + 1)] * off;
                    const Vector3 face = glm::normalize(sides[size_t(i)] * towardRoad);
                    const Vector3 lo(0, kRailLowM, 0), hi(0, kRailHighM, 0);
                    quad(0, a + lo, b + lo, b + hi, a + hi, face);   // the side the road sees
                    quad(0, a + lo, b + lo, b + hi, a + hi, -face);  // and the back
                    // Posts start where the rail does, not back across the open stretch.
                    nextPost =
                        std::max(nextPost, std::ceil(along[size_t(i)] / kPostEveryM) * kPostEveryM);
                    for (; nextPost <= along[size_t(i + 1)]; nextPost += kPostEveryM) {
                        // How far along the segment the post stands: between 60 and 70 m, the
                        // posts at 60, 64 and 68 m give 0, 0.4 and 0.8.
                        const float t = (nextPost - along[size_t(i)]) /
                                        std::max(1e-3f, along[size_t(i + 1)] - along[size_t(i)]);
                        // Set 12 cm behind the rail. With a half thickness of 6 cm, that leaves 6
                        // cm between the post and the sheet.
                        const Vector3 p = a + (b - a) * t - face * 0.12f;
                        const Vector3 dx = glm::normalize(b - a) * 0.06f, dz = face * 0.06f;
                        const Vector3 top(0, kRailHighM + 0.05f, 0);
                        // Four upright faces with no cap or base; the post ends 5 cm above the
                        // rail's upper edge.
                        for (auto [e, out] : {std::pair{dz, face},
                                              {-dz, -face},
                                              {dx, glm::normalize(dx)},
                                              {-dx, -glm::normalize(dx)}}) {
                            const Vector3 across = glm::cross(Vector3(0, 1, 0), out) * 0.06f;
                            quad(1, p + e - across, p + e + across, p + e + across + top,
                                 p + e - across + top, out);
                        }
                    }
                }
            }
            // Posts are added just where a rail segment is, so no rail means an empty mesh. index
            // still goes up, which leaves gaps in the numbers of the object names.
            if (lists[0].empty()) continue;
            auto mesh = std::make_shared<Mesh>();
            mesh->name = "GuardRail";
            mesh->SetVertices(std::move(v));
            mesh->SetNormals(std::move(nrm));
            mesh->SetUV(std::move(uv));
            mesh->SetSubMeshes(lists);
            GameObject* group =
                kit::ChildAtWorld(&rails->transform(), h.id + "_" + std::to_string(index), origin);
            kit::PaintPart(*group, mesh, {steel, posts}, false);
            const Vector3 mid = h.centre[size_t((first + last) / 2)];
            culling.groups.push_back({group, mid, 120, kRailDrawM, -1});
            ++count;
        }
    }
    return count;
}

// [SECTION] Signs
int AddSignVisuals(GameObject& root, MapPalette& palette, MapDetailCulling& culling) {
    auto green = palette.Lit(kSignGreen), grey = palette.Lit(kPostGrey);
    auto white = palette.Glowing(kSignWhite, 0.35f);  // reflective paint: readable at dusk
    int count = 0;
    for (RoadSign* sign : root.GetComponentsInChildren<RoadSign>(true)) {
        Transform* visual = sign->transform().Find("Visual");
        if (!visual) continue;
        const Vector3 panel = sign->panelSizeM;
        // Height of the board's middle, and also the post's length, so the post ends inside the
        // board: a 5 m post height and a 2 m panel put both at 6 m.
        const float mid = sign->postHeightM + panel.y / 2;
        kit::AddPart(visual, "Post", MeshBuilder::Box({0.16f, mid, 0.16f}, {0, mid / 2, 0}), {grey},
                     Vector3(0));
        kit::AddPart(visual, "Board", MeshBuilder::Box(panel, {0, mid, 0}), {green}, Vector3(0));
        // The text stands 1 cm off the board's local +z face so the two don't flicker, and keeps
        // margins of 0.2 m at the sides and 0.15 m above and below.
        kit::AddPart(visual, "Text",
                     BuildSignTextMesh(sign->texts, {panel.x - 0.4f, panel.y - 0.3f}), {white},
                     {0, mid, panel.z / 2 + 0.01f}, false);
        // The group holds the "Visual" child rather than the sign, so the RoadSign's own object
        // stays active while its picture is hidden.
        culling.groups.push_back(
            {&visual->gameObject(), sign->transform().position(), panel.x, kSignDrawM, -1});
        ++count;
    }
    return count;
}

MapVisualCounts AddMapVisuals(World& world, GameObject& root, const MapLayout& layout,
                              const TerrainField& terrain) {
    auto* culling = root.AddComponent<MapDetailCulling>();
    MapPalette palette;
    MapVisualCounts counts;
    counts.chunks = AddChunkVisuals(root, palette);
    counts.buildings = AddCityBuildings(root, layout, palette, *culling);
    counts.yards = AddDepotYardVisuals(world, root, palette, *culling);
    counts.warehouses = AddDepotWarehouses(world, root, layout, palette, *culling);
    counts.rails = AddGuardRails(world, root, layout, palette, *culling);
    counts.trees = AddRoadsideTrees(world, root, layout, terrain, palette, *culling);
    counts.signs = AddSignVisuals(root, palette, *culling);
    // Takes the same culling component, so it belongs before the loop below: a group registered
    // after that loop would start out visible and keep its state of -1.
    AddMapStreetLights(root, layout, *culling);
    // Hidden until a camera comes near; the renderer then only walks the groups around it.
    for (auto& g : culling->groups)
        if (GameObject* go = g.object.get()) go->SetActive(false), g.state = 0;
    return counts;
}

}  // namespace boleia::content

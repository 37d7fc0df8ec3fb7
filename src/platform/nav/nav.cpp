// Navigation: Recast builds a single-tile Detour mesh per area; agents follow straight paths.
#include "platform/nav/nav.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace boleia {

namespace {
// Polygon flag that the path query's filter asks for; a polygon with no flags is left out of every
// search.
constexpr unsigned short kWalkFlag = 1;
// Sizes the fixed stack arrays in FindPath, so it caps both the polygons of a path and its
// corners.
constexpr int kMaxPolys = 512;

// Frees a Recast object when the scope ends, so each early return in Build releases what was
// allocated so far. Copying one would free the same pointer twice.
template <class T, void (*Free)(T*)>
struct Owned {
    T* p = nullptr;
    ~Owned() {
        if (p) Free(p);
    }
};
}  // namespace

// Keeps the Detour types out of the header. The query holds a pointer to the mesh, so the
// destructor frees the query first.
struct NavMesh::Impl {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
    ~Impl() {
        if (query) dtFreeNavMeshQuery(query);
        if (mesh) dtFreeNavMesh(mesh);
    }
};

// Defined here because destroying the Impl pointer needs the complete Impl type.
NavMesh::~NavMesh() = default;

// Turns triangles into a mesh in stages, each fed by the one before: voxel height field, compact
// field, regions, contours, polygons, detail heights, then Detour's tile. A failure at any stage
// returns null and, when `error` is given, says which one.
std::unique_ptr<NavMesh> NavMesh::Build(std::span<const Vector3> vertices,
                                        std::span<const int> indices, const Bounds& area,
                                        const NavMeshBuildSettings& s, std::string* error) {
    auto fail = [&](const char* what) -> std::unique_ptr<NavMesh> {
        if (error) *error = what;
        return nullptr;
    };
    if (vertices.empty() || indices.size() < 3 || indices.size() % 3 != 0)
        return fail("no triangles to build from");
    // Recast indexes the vertices without checking, so a bad index must be caught before it gets
    // there.
    for (int i : indices)
        if (i < 0 || size_t(i) >= vertices.size()) return fail("a triangle index out of range");
    // Written as a negated comparison so that NaN is refused too, along with zero and negative
    // sizes.
    if (!(s.cellSize > 0) || !(s.cellHeight > 0)) return fail("cell sizes must be above 0");

    rcContext ctx(false);
    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.maxSlope;
    // Recast wants these three in whole cells. Height and radius round up so the agent surely
    // fits, climb rounds down so it is never asked to step too high. With 0.25 high and 0.3 wide
    // cells, height 1.9 gives 8, climb 0.4 gives 1 and radius 0.5 gives 2.
    cfg.walkableHeight = int(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = int(std::floor(s.maxClimb / cfg.ch));
    cfg.walkableRadius = int(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = int(12 / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Region areas count cells, not square metres: with 0.25 cells, 64 cells cover 4 square units,
    // so a finer grid also keeps smaller islands.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    Vector3 lo = area.min(), hi = area.max();
    rcVcopy(cfg.bmin, &lo.x);
    rcVcopy(cfg.bmax, &hi.x);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // The grid grows with the square of the side, so each side is capped: at a cell size of 0.25
    // the limit is 1024 units.
    if (cfg.width <= 0 || cfg.height <= 0 || cfg.width > 4096 || cfg.height > 4096)
        return fail("the area is empty or too big for one mesh");

    // Reads the vertices as one packed float array, which relies on Vector3 being exactly three
    // floats.
    const float* verts = &vertices[0].x;
    const int nverts = int(vertices.size()), ntris = int(indices.size() / 3);
    Owned<rcHeightfield, rcFreeHeightField> hf{rcAllocHeightfield()};
    if (!rcCreateHeightfield(&ctx, *hf.p, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs,
                             cfg.ch))
        return fail("could not make the height field");
    // Starts as not walkable; the marking call below only writes the triangles whose slope is
    // within the limit.
    std::vector<unsigned char> areas(size_t(ntris), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nverts, indices.data(), ntris,
                            areas.data());
    if (!rcRasterizeTriangles(&ctx, verts, nverts, indices.data(), areas.data(), ntris, *hf.p,
                              cfg.walkableClimb))
        return fail("could not rasterise the triangles");
    // The order matters: this filter can make spans walkable again, so it has to run before the
    // ledge filter or it would undo that one's work.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf.p);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf.p);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf.p);

    Owned<rcCompactHeightfield, rcFreeCompactHeightfield> chf{rcAllocCompactHeightfield()};
    if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf.p, *chf.p))
        return fail("could not compact the height field");
    // Pulls the walkable area in by the agent's radius, so paths can treat the agent as a point
    // and still keep its body off walls.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf.p))
        return fail("could not erode the walkable area");
    // The region builder reads the distance field, so that must be built first.
    if (!rcBuildDistanceField(&ctx, *chf.p) ||
        !rcBuildRegions(&ctx, *chf.p, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return fail("could not build regions");
    Owned<rcContourSet, rcFreeContourSet> cset{rcAllocContourSet()};
    if (!rcBuildContours(&ctx, *chf.p, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset.p))
        return fail("could not build contours");
    Owned<rcPolyMesh, rcFreePolyMesh> pmesh{rcAllocPolyMesh()};
    if (!rcBuildPolyMesh(&ctx, *cset.p, cfg.maxVertsPerPoly, *pmesh.p))
        return fail("could not build polygons");
    if (pmesh.p->npolys == 0) return fail("nothing walkable in the area");
    Owned<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh{rcAllocPolyMeshDetail()};
    if (!rcBuildPolyMeshDetail(&ctx, *pmesh.p, *chf.p, cfg.detailSampleDist,
                               cfg.detailSampleMaxError, *dmesh.p))
        return fail("could not build the detail mesh");
    // Detour filters by flags, not by Recast's area ids, so walkability is carried over here.
    for (int i = 0; i < pmesh.p->npolys; ++i)
        pmesh.p->flags[i] = pmesh.p->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

    dtNavMeshCreateParams params{};
    params.verts = pmesh.p->verts;
    params.vertCount = pmesh.p->nverts;
    params.polys = pmesh.p->polys;
    params.polyAreas = pmesh.p->areas;
    params.polyFlags = pmesh.p->flags;
    params.polyCount = pmesh.p->npolys;
    params.nvp = pmesh.p->nvp;
    params.detailMeshes = dmesh.p->meshes;
    params.detailVerts = dmesh.p->verts;
    params.detailVertsCount = dmesh.p->nverts;
    params.detailTris = dmesh.p->tris;
    params.detailTriCount = dmesh.p->ntris;
    // World units here, unlike the cell counts given to Recast in `cfg`.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.maxClimb;
    rcVcopy(params.bmin, pmesh.p->bmin);
    rcVcopy(params.bmax, pmesh.p->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int dataSize = 0;
    // Copies everything `params` points at into `data`, so the Recast meshes may be freed when
    // Build returns.
    if (!dtCreateNavMeshData(&params, &data, &dataSize))
        return fail("Detour refused the polygons (too many vertices for one tile?)");

    std::unique_ptr<NavMesh> out(new NavMesh());
    out->impl_ = std::make_unique<Impl>();
    out->impl_->mesh = dtAllocNavMesh();
    // With this flag the mesh owns `data` once init succeeds; when it fails the buffer is still
    // ours to free.
    if (dtStatusFailed(out->impl_->mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);
        return fail("could not start the navigation mesh");
    }
    out->impl_->query = dtAllocNavMeshQuery();
    if (dtStatusFailed(out->impl_->query->init(out->impl_->mesh, 2048)))
        return fail("could not start the path query");
    out->impl_->filter.setIncludeFlags(kWalkFlag);
    // The requested bounds, which NavigationSystem::MeshAt later uses to choose a mesh for a
    // point.
    out->area_ = area;
    out->polygons_ = pmesh.p->npolys;
    return out;
}

// Leaves `out` untouched when it returns false.
bool NavMesh::SamplePosition(const Vector3& p, float maxDistance, Vector3& out) const {
    if (!impl_ || !impl_->query) return false;
    float ext[3] = {maxDistance, maxDistance, maxDistance};
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(impl_->query->findNearestPoly(&p.x, ext, &impl_->filter, &ref, nearest)) ||
        !ref)
        return false;
    Vector3 n(nearest[0], nearest[1], nearest[2]);
    // The search volume is a box, so it reaches past `maxDistance` at its corners: with 2, a point
    // off by 1.5 in x and z is inside the box but 2.12 away, and is refused.
    if (glm::length(n - p) > maxDistance + 1e-3f) return false;
    out = n;
    return true;
}

// Finds the polygon corridor between the two ends, then pulls it tight into corners, the first
// being the start snapped to the mesh. Returns 0 with no corners when either end has no polygon
// near it.
int NavMesh::FindPath(const Vector3& start, const Vector3& end,
                      std::vector<Vector3>& corners) const {
    corners.clear();
    if (!impl_ || !impl_->query) return 0;
    dtNavMeshQuery& q = *impl_->query;
    const float ext[3] = {2, 2, 2};
    dtPolyRef a = 0, b = 0;
    float sp[3], ep[3];
    q.findNearestPoly(&start.x, ext, &impl_->filter, &a, sp);
    q.findNearestPoly(&end.x, ext, &impl_->filter, &b, ep);
    if (!a || !b) return 0;
    dtPolyRef path[kMaxPolys];
    int n = 0;
    if (dtStatusFailed(q.findPath(a, b, sp, ep, &impl_->filter, path, &n, kMaxPolys)) || n == 0)
        return 0;
    // A target that can't be reached still yields a corridor to the closest polygon found. Moving
    // the end point onto that polygon makes the path finish there.
    if (path[n - 1] != b) q.closestPointOnPoly(path[n - 1], ep, ep, nullptr);
    float straight[kMaxPolys * 3];
    unsigned char flags[kMaxPolys];
    dtPolyRef refs[kMaxPolys];
    int ns = 0;
    q.findStraightPath(sp, ep, path, n, straight, flags, refs, &ns, kMaxPolys);
    for (int i = 0; i < ns; ++i)
        corners.emplace_back(straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]);
    return int(corners.size());
}

// [SECTION] NavigationSystem

NavigationSystem& NavigationSystem::Of(World& world) {
    if (auto* s = world.GetSystem<NavigationSystem>()) return *s;
    return *world.AddSystem(std::make_unique<NavigationSystem>());
}

const NavMesh* NavigationSystem::MeshAt(const Vector3& p) const {
    // Searched from the back, so where areas overlap the mesh later in the list wins. Height is
    // ignored.
    for (auto it = meshes_.rbegin(); it != meshes_.rend(); ++it) {
        Vector3 lo = (*it)->area().min(), hi = (*it)->area().max();
        if (p.x >= lo.x && p.x <= hi.x && p.z >= lo.z && p.z <= hi.z) return it->get();
    }
    return nullptr;
}

bool NavigationSystem::SamplePosition(const Vector3& p, float maxDistance, Vector3& out) const {
    const NavMesh* m = MeshAt(p);
    return m && m->SamplePosition(p, maxDistance, out);
}

// [SECTION] NavMeshAgent

bool NavMeshAgent::SetDestination(const Vector3& target) {
    // The old path goes first, so a failed request leaves the agent without one.
    corners_.clear();
    next_ = 0;
    auto* nav = world().GetSystem<NavigationSystem>();
    // The mesh is chosen by where the agent stands, so the whole path lies on that one mesh even
    // if the target is under another.
    const NavMesh* mesh = nav ? nav->MeshAt(transform().position()) : nullptr;
    if (!mesh || mesh->FindPath(transform().position(), target, corners_) == 0) return false;
    // The end actually reached, which may differ from `target`.
    destination_ = corners_.back();
    // Corner 0 is the agent's own place, so walking begins at corner 1; a path of a single corner
    // has only that one to aim for.
    next_ = corners_.size() > 1 ? 1 : 0;
    return true;
}

void NavMeshAgent::ResetPath() {
    corners_.clear();
    next_ = 0;
}

// Straight to the next corner, then along the remaining legs: 3 to the corner and legs of 4 and 5
// give 12. The stopping distance is not taken off.
float NavMeshAgent::remainingDistance() const {
    if (!hasPath()) return 0;
    float d = glm::length(corners_[next_] - transform().position());
    for (size_t i = next_ + 1; i < corners_.size(); ++i)
        d += glm::length(corners_[i] - corners_[i - 1]);
    return d;
}

bool NavMeshAgent::Warp(const Vector3& position) {
    auto* nav = world().GetSystem<NavigationSystem>();
    Vector3 p;
    // Checked before anything changes, so a failed warp keeps both the path and the position.
    if (!nav || !nav->SamplePosition(position, 2, p)) return false;
    ResetPath();
    transform().SetPosition(p);
    return true;
}

void NavMeshAgent::Update() {
    float dt = time().deltaTime;
    velocity_ = Vector3(0);
    // Also keeps the division by `dt` below away from zero.
    if (!hasPath() || dt <= 0) return;
    Vector3 pos = transform().position();
    float step = speed * dt;
    Vector3 moved = pos;
    // One frame's travel may span several corners: with a step of 0.5 and a corner 0.2 away, the
    // remaining 0.3 is spent on the next leg, so corners cost no speed.
    while (step > 0 && hasPath()) {
        Vector3 to = corners_[next_] - moved;
        float d = glm::length(to);
        bool last = next_ + 1 == corners_.size();
        // Only the final corner is approached short; intermediate ones are reached exactly, so the
        // path isn't cut.
        float stopAt = last ? stoppingDistance : 0;
        if (d - stopAt <= step) {
            // An agent already inside the stopping distance moves by 0 rather than backwards, and
            // the length test avoids dividing by zero on top of a corner.
            moved += d > 1e-6f ? to / d * std::max(0.f, d - stopAt) : Vector3(0);
            step -= std::max(0.f, d - stopAt);
            ++next_;
            if (last) break;
        } else {
            moved += to / d * step;
            step = 0;
        }
    }
    Vector3 delta = moved - pos;
    // Taken from the real displacement, so it drops below `speed` on the frame the agent arrives.
    velocity_ = delta / dt;
    transform().SetPosition(moved);
    Vector3 flat(delta.x, 0, delta.z);
    // Purely vertical or tiny moves give no usable heading, so the agent keeps the one it has.
    if (updateRotation && glm::length(flat) > 1e-5f) {
        float want = glm::degrees(std::atan2(flat.x, flat.z));
        float have = transform().eulerAngles().y;
        // Takes the shorter way round: from 170 to -170 the raw difference is -340, which becomes
        // +20.
        float diff = std::remainder(want - have, 360.f);
        float turn = std::clamp(diff, -angularSpeed * dt, angularSpeed * dt);
        transform().SetEulerAngles({0, have + turn, 0});
    }
}

}  // namespace boleia

// Navigation: walkable areas built with Recast from scene triangles, paths found with Detour,
// and agents that walk them.
//
// A NavMesh covers one area (a box in the world): Build takes the triangles that lie in it
// (ground, roads, buildings, walls), voxelises them and keeps the floor an upright agent of
// the given height and radius can stand on, with steps up to maxClimb and slopes up to
// maxSlope. A world's NavigationSystem keeps the meshes of its areas; queries ask the mesh
// whose area holds the point. Cost: building an area of 160 x 160 m at 0.4 m cells takes
// tens of milliseconds (done once, when an area is first needed); a path query well under one.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/render/mesh.h"

namespace boleia {

struct NavMeshBuildSettings {
    float cellSize = 0.4f;     // m, horizontal voxel
    float cellHeight = 0.2f;   // m, vertical voxel
    float agentHeight = 1.8f;  // m
    float agentRadius = 0.4f;  // m
    float maxClimb = 0.4f;     // m, steps the agent walks up
    float maxSlope = 45;       // degrees
};

class NavMesh {
public:
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Null with *error when nothing walkable is found or Recast / Detour refuse the data.
    static std::unique_ptr<NavMesh> Build(std::span<const Vector3> vertices,
                                          std::span<const int> indices, const Bounds& area,
                                          const NavMeshBuildSettings& settings, std::string* error);

    const Bounds& area() const { return area_; }
    int polygonCount() const { return polygons_; }
    // The nearest point on the mesh within maxDistance of p (any area); false when none.
    bool SamplePosition(const Vector3& p, float maxDistance, Vector3& out) const;
    // The corners of the shortest path from start to end (both snapped to the mesh within
    // 2 m); fills `corners` (caller-owned, cleared first) and returns their count, 0 when
    // there is no path. A path that cannot reach `end` stops at the nearest reachable point.
    int FindPath(const Vector3& start, const Vector3& end, std::vector<Vector3>& corners) const;

private:
    NavMesh() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Bounds area_;
    int polygons_ = 0;
};

// A world's navigation areas. Game code adds an area's mesh (built from whatever geometry
// it owns); queries go to the mesh holding the point.
class NavigationSystem : public WorldSystem {
public:
    static NavigationSystem& Of(World& world);  // made on first use
    void Add(std::unique_ptr<NavMesh> mesh) { meshes_.push_back(std::move(mesh)); }
    void Clear() { meshes_.clear(); }
    // The mesh whose area holds p (horizontally); null when none.
    const NavMesh* MeshAt(const Vector3& p) const;
    int meshCount() const { return int(meshes_.size()); }
    bool SamplePosition(const Vector3& p, float maxDistance, Vector3& out) const;

private:
    std::vector<std::unique_ptr<NavMesh>> meshes_;
};

// Walks its object along paths on the navigation mesh. Moves in Update at `speed`, turning
// towards the way it goes; keeps to the mesh's height.
class NavMeshAgent : public Behaviour {
public:
    float speed = 1.4f;        // m/s
    float angularSpeed = 360;  // degrees per second
    float stoppingDistance = 0.2f;
    bool updateRotation = true;

    // A path to the nearest mesh point of `target`; false (and no path) when there is none.
    bool SetDestination(const Vector3& target);
    void ResetPath();
    bool hasPath() const { return next_ < corners_.size(); }
    Vector3 destination() const { return destination_; }
    // Along the rest of the path, metres; 0 without a path.
    float remainingDistance() const;
    // Set each frame by the agent: metres walked this frame / frame time.
    Vector3 velocity() const { return velocity_; }
    // Moves without walking (a teleport); snaps to the mesh within 2 m.
    bool Warp(const Vector3& position);

    void Update() override;

    float RemainingDistance() const { return remainingDistance(); }
    BOLEIA_FIELDS(NavMeshAgent, speed, angularSpeed, stoppingDistance, updateRotation,
                  RemainingDistance(), destination_)

private:
    std::vector<Vector3> corners_;
    size_t next_ = 0;
    Vector3 destination_{0};
    Vector3 velocity_{0};
};

}  // namespace boleia

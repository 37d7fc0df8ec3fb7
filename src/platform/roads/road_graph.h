// RoadGraph: the road network as nodes and directed edges with lanes, for routes and traffic.
//
// Built by adding roads (polylines with a lane profile): each point becomes a node, welded to
// any node already within `weldDistance`, so streets that cross at a shared point and highways
// that start at a street's end join up without extra data. Each road adds one directed edge
// per direction that has lanes. Traffic drives on the right: for travel along an edge, lane 0
// is next to the centre line (or median) and the last lane is the kerb-side one, which is the
// lane routes follow.
//
// Queries: NearestNode uses a uniform grid (cost grows with the empty cells searched, a few
// dozen for points near a road); FindRoute is A* with the straight-line heuristic, which is
// exact because every edge is at least as long as the straight line between its nodes.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"

namespace boleia {

constexpr int kNoRoadNode = -1;

struct RoadProfile {
    int lanesForward = 1;   // lanes for travel from the first point to the last
    int lanesBackward = 1;  // 0 makes the road one-way
    float laneWidthM = 3.5f;
    float medianWidthM = 0;  // paved gap between the two directions
    float speedLimitKmh = 60;
};

struct RoadNode {
    Vector3 position{0};
    std::vector<int> outgoing;  // edge indices
};

struct RoadEdge {
    int from = kNoRoadNode, to = kNoRoadNode;
    int road = -1;      // index of the road it belongs to
    float lengthM = 0;  // straight line between the two nodes
    int laneCount = 1;  // lanes in this edge's direction
    float laneWidthM = 3.5f;
    float innerOffsetM = 0;  // from the centre line to the inner edge of lane 0, to the right
    float speedLimitKmh = 60;
};

struct RoadInfo {
    std::string name;
    RoadProfile profile;
    int firstNode = kNoRoadNode, lastNode = kNoRoadNode;
};

enum class RouteResult { Found = 0, SameNode = 1, NoPath = 2, NoSuchNode = 3 };
const char* RouteResultText(RouteResult result);  // a short English line for logs

// A route between two nodes. Filled by RoadGraph::FindRoute, which replaces what was there.
struct RoadRoute {
    RouteResult result = RouteResult::NoPath;
    int fromNode = kNoRoadNode, toNode = kNoRoadNode;
    std::vector<int> nodes;       // from first to last
    std::vector<int> edges;       // nodes.size() - 1 of them
    std::vector<Vector3> points;  // along the kerb-side lane, for drawing and driving
    float lengthM = 0;            // along the edges

    bool found() const { return result == RouteResult::Found || result == RouteResult::SameNode; }
    // Shown kilometres: scene metres / 1000 x the map scale (100 on the game's map).
    float LengthKm(float kmScale = 100) const { return lengthM / 1000.f * kmScale; }
    void Clear();
};

class RoadGraph {
public:
    float weldDistance = 0.5f;  // metres; points closer than this to a node reuse it
    float gridCellM = 50;       // nearest-node grid; set before adding nodes

    // [SECTION] Building
    // Adds a road through `points` (at least two distinct ones). Returns its index, or -1.
    int AddRoad(std::string name, std::span<const Vector3> points, const RoadProfile& profile);
    // The node at p, reusing one within weldDistance.
    int AddNode(const Vector3& p);
    void Clear();

    // [SECTION] Reading
    int nodeCount() const { return int(nodes_.size()); }
    int edgeCount() const { return int(edges_.size()); }
    int roadCount() const { return int(roads_.size()); }
    const RoadNode& node(int index) const { return nodes_[size_t(index)]; }
    const RoadEdge& edge(int index) const { return edges_[size_t(index)]; }
    const RoadInfo& road(int index) const { return roads_[size_t(index)]; }
    bool IsValidNode(int index) const { return index >= 0 && index < nodeCount(); }
    // Lateral offset of a lane's centre to the right of the edge's centre line, metres.
    float LaneOffset(int edgeIndex, int lane) const;
    float KerbLaneOffset(int edgeIndex) const;

    // [SECTION] Queries
    // The node nearest to p (3D distance), or kNoRoadNode when none is within maxDistance.
    int NearestNode(const Vector3& p,
                    float maxDistance = std::numeric_limits<float>::infinity()) const;
    // Shortest route; `out` is cleared and refilled. Returns out.result.
    RouteResult FindRoute(int fromNode, int toNode, RoadRoute& out) const;
    // From the node nearest to `from` to the node nearest to `to`.
    RouteResult FindRoute(const Vector3& from, const Vector3& to, RoadRoute& out) const;
    // How many nodes can be reached from `start` along directed edges (start included).
    int ReachableCount(int start) const;

private:
    int64_t CellKey(int cx, int cz) const { return (int64_t(cx) << 32) ^ int64_t(uint32_t(cz)); }
    int CellOf(float v) const;
    int FindNodeWithin(const Vector3& p, float radius) const;
    void BuildLanePoints(RoadRoute& out) const;

    std::vector<RoadNode> nodes_;
    std::vector<RoadEdge> edges_;
    std::vector<RoadInfo> roads_;
    std::unordered_map<int64_t, std::vector<int>> grid_;
    int minCellX_ = 0, maxCellX_ = -1, minCellZ_ = 0, maxCellZ_ = -1;
};

}  // namespace boleia

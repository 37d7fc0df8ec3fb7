// Road graph: welding nodes, lanes, the nearest-node grid and A* routes.
#include "platform/roads/road_graph.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <queue>

#include "platform/roads/polyline.h"

namespace boleia {

// Builds a directed road graph and finds routes on it. AddRoad welds points into shared nodes
// through AddNode and adds one edge per direction of travel; nodes, edges and roads refer to each
// other by index into their vectors. A grid of XZ cells, keyed through CellOf, serves both welding
// and NearestNode, so gridCellM must not change while nodes exist. FindRoute runs A* over the
// edges, then BuildLanePoints moves the result from the road's centre line to the kerb lane.
const char* RouteResultText(RouteResult result) {
    switch (result) {
        case RouteResult::Found:
            return "route found";
        case RouteResult::SameNode:
            return "start and destination are the same road node";
        case RouteResult::NoPath:
            return "no road leads from the start to the destination";
        case RouteResult::NoSuchNode:
            return "start or destination is not a road node";
    }
    // Reached only by a value outside the four enumerators, so the caller still gets a printable
    // string.
    return "unknown route result";
}

// Clearing the vectors rather than replacing them lets a reused route keep its storage.
void RoadRoute::Clear() {
    result = RouteResult::NoPath;
    fromNode = toNode = kNoRoadNode;
    nodes.clear();
    edges.clear();
    points.clear();
    lengthM = 0;
}

// [SECTION] Building
int RoadGraph::CellOf(float v) const {
    return int(std::floor(v / gridCellM));
}

// Scans every cell the square around p touches, since a near node may lie across a cell border.
// With 50 m cells, x = 49.8 and radius 0.5 cover 49.3 to 50.3, so cells 0 and 1. A node exactly at
// the radius counts.
int RoadGraph::FindNodeWithin(const Vector3& p, float radius) const {
    int x0 = CellOf(p.x - radius), x1 = CellOf(p.x + radius);
    int z0 = CellOf(p.z - radius), z1 = CellOf(p.z + radius);
    int best = kNoRoadNode;
    float bestD = radius;
    for (int cx = x0; cx <= x1; ++cx)
        for (int cz = z0; cz <= z1; ++cz) {
            auto it = grid_.find(CellKey(cx, cz));
            if (it == grid_.end()) continue;
            for (int n : it->second) {
                float d = glm::length(nodes_[size_t(n)].position - p);
                if (d <= bestD) bestD = d, best = n;
            }
        }
    return best;
}

int RoadGraph::AddNode(const Vector3& p) {
    // The existing node keeps its position, so the point that came first decides where a junction
    // lies.
    if (int existing = FindNodeWithin(p, weldDistance); existing != kNoRoadNode) return existing;
    int index = nodeCount();
    nodes_.push_back(RoadNode{p, {}});
    int cx = CellOf(p.x), cz = CellOf(p.z);
    grid_[CellKey(cx, cz)].push_back(index);
    // A maximum below the minimum marks empty bounds, the state Clear sets; the first node then
    // defines both.
    if (maxCellX_ < minCellX_) {
        minCellX_ = maxCellX_ = cx;
        minCellZ_ = maxCellZ_ = cz;
    } else {
        minCellX_ = std::min(minCellX_, cx), maxCellX_ = std::max(maxCellX_, cx);
        minCellZ_ = std::min(minCellZ_, cz), maxCellZ_ = std::max(maxCellZ_, cz);
    }
    return index;
}

int RoadGraph::AddRoad(std::string name, std::span<const Vector3> points,
                       const RoadProfile& profile) {
    assert(profile.lanesForward >= 0 && profile.lanesBackward >= 0 &&
           "RoadGraph::AddRoad: lane counts cannot be negative");
    std::vector<int> chain;
    for (const Vector3& p : points) {
        int n = AddNode(p);
        // Points welded to the same node in a row collapse, which avoids zero-length edges from a
        // node to itself. A loop that returns later to its start is kept.
        if (chain.empty() || chain.back() != n) chain.push_back(n);
    }
    // Nodes made for the points above stay in the graph even when no road is added.
    if (chain.size() < 2 || (profile.lanesForward == 0 && profile.lanesBackward == 0)) return -1;

    int roadIndex = roadCount();
    roads_.push_back(RoadInfo{std::move(name), profile, chain.front(), chain.back()});
    const bool twoWay = profile.lanesForward > 0 && profile.lanesBackward > 0;
    auto addEdge = [&](int from, int to, int lanes) {
        RoadEdge e;
        e.from = from, e.to = to, e.road = roadIndex, e.laneCount = lanes;
        // Measured between the welded nodes, not the given points. FindRoute relies on an edge
        // being no shorter than the straight line between its ends.
        e.lengthM = glm::length(nodes_[size_t(to)].position - nodes_[size_t(from)].position);
        e.laneWidthM = profile.laneWidthM;
        e.speedLimitKmh = profile.speedLimitKmh;
        // Two-way roads keep each direction right of the median; one-way roads centre their lanes.
        e.innerOffsetM =
            twoWay ? profile.medianWidthM * 0.5f : -float(lanes) * profile.laneWidthM * 0.5f;
        // Takes the index the edge is about to get, so it must run before the push_back.
        nodes_[size_t(from)].outgoing.push_back(edgeCount());
        edges_.push_back(e);
    };
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        if (profile.lanesForward > 0) addEdge(chain[i], chain[i + 1], profile.lanesForward);
        if (profile.lanesBackward > 0) addEdge(chain[i + 1], chain[i], profile.lanesBackward);
    }
    return roadIndex;
}

void RoadGraph::Clear() {
    nodes_.clear();
    edges_.clear();
    roads_.clear();
    grid_.clear();
    minCellX_ = minCellZ_ = 0;
    maxCellX_ = maxCellZ_ = -1;
}

// Offset of a lane's centre to the right of the node line. Two-way with a 2 m median and 3.5 m
// lanes: inner offset 1, so lane 0 is at 2.75 and lane 1 at 6.25. One-way with two such lanes:
// inner offset -3.5, so -1.75 and 1.75. A lane number out of range is clamped to the nearest lane.
float RoadGraph::LaneOffset(int edgeIndex, int lane) const {
    const RoadEdge& e = edge(edgeIndex);
    lane = std::clamp(lane, 0, std::max(0, e.laneCount - 1));
    return e.innerOffsetM + e.laneWidthM * (float(lane) + 0.5f);
}

float RoadGraph::KerbLaneOffset(int edgeIndex) const {
    return LaneOffset(edgeIndex, edge(edgeIndex).laneCount - 1);
}

// [SECTION] Queries
int RoadGraph::NearestNode(const Vector3& p, float maxDistance) const {
    if (nodes_.empty()) return kNoRoadNode;
    int cx = CellOf(p.x), cz = CellOf(p.z);
    int best = kNoRoadNode;
    float bestD = maxDistance;
    // Rings of cells around p; a ring r cells out holds nothing nearer than (r - 1) cells.
    int maxRing = std::max({std::abs(cx - minCellX_), std::abs(cx - maxCellX_),
                            std::abs(cz - minCellZ_), std::abs(cz - maxCellZ_)});
    // The distance includes height though the grid is flat; that can only make it longer, so the
    // ring bound still holds.
    auto visit = [&](int x, int z) {
        if (x < minCellX_ || x > maxCellX_ || z < minCellZ_ || z > maxCellZ_) return;
        auto it = grid_.find(CellKey(x, z));
        if (it == grid_.end()) return;
        for (int n : it->second) {
            float d = glm::length(nodes_[size_t(n)].position - p);
            if (d <= bestD) bestD = d, best = n;
        }
    };
    // A point outside the nodes' bounds starts at the first ring that reaches them.
    int firstRing = std::max({0, minCellX_ - cx, cx - maxCellX_, minCellZ_ - cz, cz - maxCellZ_});
    // With cells 0..3 in use on both axes and p in cell (10, 0), the search runs from ring 7 to
    // ring 10.
    for (int r = firstRing; r <= maxRing; ++r) {
        // bestD starts at maxDistance and shrinks with each hit, so this ends the search both out
        // of range and once nothing nearer can follow.
        if (float(r - 1) * gridCellM > bestD) break;
        if (r == 0) {
            visit(cx, cz);
            continue;
        }
        // The two rows include the corners and the columns below leave them out, so no cell is
        // visited twice: ring 1 is 3 + 3 + 1 + 1 = 8 cells.
        for (int x = cx - r; x <= cx + r; ++x) visit(x, cz - r), visit(x, cz + r);
        for (int z = cz - r + 1; z <= cz + r - 1; ++z) visit(cx - r, z), visit(cx + r, z);
    }
    return best;
}

RouteResult RoadGraph::FindRoute(const Vector3& from, const Vector3& to, RoadRoute& out) const {
    return FindRoute(NearestNode(from), NearestNode(to), out);
}

// A* by length, with the straight line to the goal as the estimate. That never exceeds the real
// remaining road, so the first time the goal is closed its cost is the shortest. On failure, out
// holds the result and the two node numbers but no path.
RouteResult RoadGraph::FindRoute(int fromNode, int toNode, RoadRoute& out) const {
    out.Clear();
    out.fromNode = fromNode, out.toNode = toNode;
    if (!IsValidNode(fromNode) || !IsValidNode(toNode)) {
        out.result = RouteResult::NoSuchNode;
        return out.result;
    }
    if (fromNode == toNode) {
        out.result = RouteResult::SameNode;
        out.nodes.push_back(fromNode);
        out.points.push_back(node(fromNode).position);
        return out.result;
    }
    const size_t n = nodes_.size();
    std::vector<float> g(n, INFINITY);
    std::vector<int> via(n, -1);  // edge that reached the node
    std::vector<char> closed(n, 0);
    using Item = std::pair<float, int>;  // f = g + h, node
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    const Vector3 goal = node(toNode).position;
    g[size_t(fromNode)] = 0;
    open.push({glm::length(goal - node(fromNode).position), fromNode});
    while (!open.empty()) {
        int current = open.top().second;
        open.pop();
        // A node is pushed again whenever a shorter way to it is found; the older, costlier
        // entries are dropped here.
        if (closed[size_t(current)]) continue;
        closed[size_t(current)] = 1;
        if (current == toNode) break;
        for (int ei : nodes_[size_t(current)].outgoing) {
            const RoadEdge& e = edges_[size_t(ei)];
            float cost = g[size_t(current)] + e.lengthM;
            if (cost < g[size_t(e.to)]) {
                g[size_t(e.to)] = cost;
                via[size_t(e.to)] = ei;
                open.push({cost + glm::length(goal - node(e.to).position), e.to});
            }
        }
    }
    if (!closed[size_t(toNode)]) {
        out.result = RouteResult::NoPath;
        return out.result;
    }
    // Walks back over the edges that reached each node. It ends at the start, whose cost of 0
    // cannot be improved, and gives the edges in reverse.
    for (int at = toNode; at != fromNode; at = edges_[size_t(via[size_t(at)])].from)
        out.edges.push_back(via[size_t(at)]);
    std::reverse(out.edges.begin(), out.edges.end());
    out.nodes.push_back(fromNode);
    for (int ei : out.edges) out.nodes.push_back(edges_[size_t(ei)].to);
    out.lengthM = g[size_t(toNode)];
    out.result = RouteResult::Found;
    BuildLanePoints(out);
    return out.result;
}

// Appends to out.points, so it counts on FindRoute having cleared them. Node k lies between edges
// k - 1 and k; the first and last node have just one and are shifted square to it.
void RoadGraph::BuildLanePoints(RoadRoute& out) const {
    const auto& es = out.edges;
    auto dirOf = [&](int ei) {
        const RoadEdge& e = edge(ei);
        return node(e.to).position - node(e.from).position;
    };
    for (size_t k = 0; k < out.nodes.size(); ++k) {
        Vector3 p = node(out.nodes[k]).position;
        int in = k > 0 ? es[k - 1] : -1, outE = k < es.size() ? es[k] : -1;
        if (in < 0 || outE < 0) {
            int ei = in >= 0 ? in : outE;
            out.points.push_back(p + roads::RightOf(dirOf(ei)) * KerbLaneOffset(ei));
            continue;
        }
        Vector3 rIn = roads::RightOf(dirOf(in)), rOut = roads::RightOf(dirOf(outE));
        float oIn = KerbLaneOffset(in), oOut = KerbLaneOffset(outE);
        Vector3 mid = rIn + rOut;
        float midLen = glm::length(mid);
        float cosHalf = midLen * 0.5f;  // cos of half the turn
        if (cosHalf < 0.5f) {
            // Sharper than 120 degrees (a U-turn at a dead end): leave one lane, enter the other.
            out.points.push_back(p + rIn * oIn);
            out.points.push_back(p + rOut * oOut);
            continue;
        }
        // Dividing by cosHalf lengthens the shift so the corner stays in line with both lanes. A
        // 90 degree turn with offsets of 2.75 gives 2.75 / 0.707, about 3.89 m; the check above
        // limits the stretch to double.
        out.points.push_back(p + (mid / midLen) * (0.5f * (oIn + oOut) / cosHalf));
    }
}

// Counts the start too and follows edges only in their direction: for a one-way road from A to B
// the answer is 2 from A and 1 from B.
int RoadGraph::ReachableCount(int start) const {
    if (!IsValidNode(start)) return 0;
    std::vector<char> seen(nodes_.size(), 0);
    std::vector<int> stack{start};
    seen[size_t(start)] = 1;
    int count = 0;
    while (!stack.empty()) {
        int at = stack.back();
        stack.pop_back();
        ++count;
        for (int ei : nodes_[size_t(at)].outgoing) {
            int to = edges_[size_t(ei)].to;
            // Marked when pushed, not when popped, so a node reached by several edges is stacked
            // and counted once.
            if (!seen[size_t(to)]) seen[size_t(to)] = 1, stack.push_back(to);
        }
    }
    return count;
}

}  // namespace boleia

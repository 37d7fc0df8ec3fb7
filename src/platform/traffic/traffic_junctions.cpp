// Right of way at junctions: which nodes are junctions, and who may cross them.
#include "platform/traffic/traffic_junctions.h"

#include <algorithm>
#include <cmath>

#include "platform/roads/polyline.h"

namespace boleia::traffic {

namespace {

// World z lands in the y of the flat vector, so p.y of such a point is a z coordinate, not a
// height.
Vector2 Flat(const Vector3& v) {
    return {v.x, v.z};
}

// The shortest distance between segments ab and cd.
float SegmentDistance(Vector2 a, Vector2 b, Vector2 c, Vector2 d) {
    auto pointToSegment = [](Vector2 p, Vector2 s0, Vector2 s1) {
        const Vector2 s = s1 - s0;
        const float l2 = glm::dot(s, s);
        // A sweep piece has no length when its two points coincide; t = 0 then measures to that
        // point instead of dividing by zero.
        const float t = l2 < 1e-9f ? 0.f : std::clamp(glm::dot(p - s0, s) / l2, 0.f, 1.f);
        return glm::length(p - (s0 + s * t));
    };
    auto cross = [](Vector2 u, Vector2 v) { return u.x * v.y - u.y * v.x; };
    const Vector2 r = b - a, s = d - c;
    const float den = cross(r, s);
    // Parallel or zero-length segments have no single crossing point and skip to the end-point
    // distances, which also give 0 where they overlap on one line.
    if (std::abs(den) > 1e-9f) {
        const float t = cross(c - a, s) / den, u = cross(c - a, r) / den;
        if (t >= 0 && t <= 1 && u >= 0 && u <= 1) return 0;  // they cross
    }
    // Segments that do not cross are closest at an end of one of them, so these four distances are
    // enough.
    return std::min(std::min(pointToSegment(a, c, d), pointToSegment(b, c, d)),
                    std::min(pointToSegment(c, a, b), pointToSegment(d, a, b)));
}

}  // namespace

Vector3 LaneCorner(const RoadGraph& g, int in, int inLane, int out, int outLane) {
    const RoadEdge& I = g.edge(in);
    const RoadEdge& O = g.edge(out);
    const Vector3 ia = g.node(I.from).position, ib = g.node(I.to).position;
    const Vector3 oa = g.node(O.from).position, ob = g.node(O.to).position;
    const Vector3 inEnd = ib + roads::RightOf(ib - ia) * g.LaneOffset(in, inLane);
    const Vector3 outStart = oa + roads::RightOf(ob - oa) * g.LaneOffset(out, outLane);
    const Vector2 d1 = Flat(ib - ia), d2 = Flat(ob - oa);
    const float l1 = glm::length(d1), l2 = glm::length(d2);
    // An edge with no flat length has no direction to intersect.
    if (l1 < 1e-4f || l2 < 1e-4f) return inEnd;
    const float cross = d1.x * d2.y - d1.y * d2.x;
    // cross is l1 * l2 * sin(turn), so this catches turns under about 3 degrees, whose lane lines
    // meet far away or nowhere, and turns beyond 90 degrees.
    if (std::abs(cross) < 0.05f * l1 * l2 || glm::dot(d1, d2) < 0) return inEnd;
    const Vector2 w = Flat(outStart) - Flat(inEnd);
    // Solves inEnd + d1 * t for the point on the outgoing lane's line. With both lanes 2 m right
    // of their roads and a right-angle turn, a right turn meets 2 m before the lane's end (t
    // negative), a left turn 2 m beyond it.
    const float t = (w.x * d2.y - w.y * d2.x) / cross;
    const Vector2 p = Flat(inEnd) + d1 * t;
    // Keeps the corner near the node: with edges of 100 m and 12 m it may move at most 6 m,
    // otherwise the lane's end is used.
    if (glm::length(p - Flat(inEnd)) > std::min(8.f, 0.5f * std::min(l1, l2))) return inEnd;
    return {p.x, inEnd.y, p.y};
}

// Drops all holders and waiters too, so vehicles must not count on permission from before the
// call. marginM is read here; changing it later has no effect until the next Build.
void JunctionTable::Build(const RoadGraph& g) {
    junctions_.clear();
    std::vector<std::vector<int>> neighbours(size_t(g.nodeCount()));
    std::vector<float> halfRoad(size_t(g.nodeCount()), 0);
    for (int e = 0; e < g.edgeCount(); ++e) {
        const RoadEdge& E = g.edge(e);
        const float half = E.innerOffsetM + E.laneWidthM * float(E.laneCount);
        for (int end : {E.from, E.to}) {
            const int other = end == E.from ? E.to : E.from;
            auto& list = neighbours[size_t(end)];
            // The two directions of a two-way road name the same neighbour and count once, so a
            // point in the middle of a road has two neighbours and is no junction.
            if (std::find(list.begin(), list.end(), other) == list.end()) list.push_back(other);
            halfRoad[size_t(end)] = std::max(halfRoad[size_t(end)], half);
        }
    }
    for (int n = 0; n < g.nodeCount(); ++n)
        if (neighbours[size_t(n)].size() >= 3)
            junctions_[n].clearanceM = halfRoad[size_t(n)] + marginM;
}

const JunctionTable::Junction* JunctionTable::Find(int node) const {
    auto it = junctions_.find(node);
    return it == junctions_.end() ? nullptr : &it->second;
}

JunctionTable::Junction* JunctionTable::Find(int node) {
    auto it = junctions_.find(node);
    return it == junctions_.end() ? nullptr : &it->second;
}

float JunctionTable::ClearanceM(int node) const {
    const Junction* j = Find(node);
    return j ? j->clearanceM : 0;
}

// Expects `out` to start at the node where `in` ends; this is not checked. At a node that is no
// junction the clearance is 0 and stop, node and exit coincide.
JunctionMove JunctionTable::MoveOf(const RoadGraph& g, int agent, int in, int inLane, int out,
                                   int outLane, float halfWidthM) const {
    JunctionMove m;
    m.agent = agent;
    m.in = in;
    m.out = out;
    m.inLane = inLane;
    m.outLane = outLane;
    m.halfWidthM = halfWidthM;
    const RoadEdge& I = g.edge(in);
    const RoadEdge& O = g.edge(out);
    const Vector3 ia = g.node(I.from).position, ib = g.node(I.to).position;
    const Vector3 oa = g.node(O.from).position, ob = g.node(O.to).position;
    const Vector2 inEnd = Flat(LaneCorner(g, in, inLane, out, outLane));
    const Vector2 outEnd = Flat(ob + roads::RightOf(ob - oa) * g.LaneOffset(out, outLane));
    const float c = ClearanceM(I.to);
    Vector2 dirIn = Flat(ib - ia);
    const float inLen = glm::length(dirIn);
    dirIn = inLen > 1e-4f ? dirIn / inLen : Vector2(0, 1);
    m.node = inEnd;
    // On an edge shorter than the clearance the stop point goes back no further than the edge's
    // length.
    m.stop = inEnd - dirIn * std::min(c, inLen);
    const Vector2 toOut = outEnd - inEnd;
    const float outLen = glm::length(toOut);
    m.exit = outLen > 1e-4f ? inEnd + toOut * (std::min(c, outLen) / outLen) : inEnd;
    return m;
}

bool JunctionTable::Conflict(const JunctionMove& a, const JunctionMove& b) const {
    if (a.agent == b.agent) return false;
    // Must come before the merge test, or two vehicles following each other into the same exit
    // lane would count as a conflict.
    if (a.in == b.in && a.inLane == b.inLane) return false;     // one queue: they follow
    if (a.out == b.out && a.outLane == b.outLane) return true;  // they merge into one lane
    // Two cars of half width 0.9 m need 0.9 + 0.9 + 0.5 = 2.3 m between their sweep lines.
    const float room = a.halfWidthM + b.halfWidthM + sideMarginM;
    const Vector2 as[3] = {a.stop, a.node, a.exit}, bs[3] = {b.stop, b.node, b.exit};
    for (int i = 0; i < 2; ++i)
        for (int k = 0; k < 2; ++k)
            if (SegmentDistance(as[i], as[i + 1], bs[k], bs[k + 1]) < room) return true;
    return false;
}

// Nobody is notified when the way clears: waiters find out by asking again. A grant records the
// movement as a holder, and asking again while holding returns true without adding a second entry.
bool JunctionTable::Request(int node, const JunctionMove& move, long step, double now) {
    Junction* j = Find(node);
    if (!j) return true;
    for (const JunctionMove& h : j->holders)
        if (h.agent == move.agent) return true;
    // Its place in line: since its first refusal (a waiter that stopped asking has left).
    double since = now;
    // Takes the vehicle's own entry out but keeps its `since`, so it is re-added below with its
    // old place or not at all. Others may lag one step, because vehicles ask in turn: an entry
    // stamped 41 survives step 42, when its owner may not have asked yet, and goes at step 43.
    std::erase_if(j->waiters, [&](const Waiter& w) {
        if (w.move.agent == move.agent) {
            since = w.since;
            return true;
        }
        return w.lastStep < step - 1;
    });
    bool free = true;
    for (const JunctionMove& h : j->holders)
        if (Conflict(move, h)) {
            free = false;
            break;
        }
    // Even with the holders clear, a conflicting older waiter blocks this one; otherwise a stream
    // of compatible movements could keep it waiting. Vehicles first refused in the same step share
    // the same time, so the lower agent number goes first and two waiters never block each other.
    if (free)
        for (const Waiter& w : j->waiters)
            if ((w.since < since || (w.since == since && w.move.agent < move.agent)) &&
                Conflict(move, w.move)) {
                free = false;
                break;
            }
    if (free) {
        j->holders.push_back(move);
        return true;
    }
    j->waiters.push_back({move, since, step});
    return false;
}

// Makes no conflict test, so holders may conflict after it. The spawner calls it right after
// Request, which may have left a waiter entry; that is removed here so the vehicle does not hold
// and wait at once.
void JunctionTable::Hold(int node, const JunctionMove& move) {
    Junction* j = Find(node);
    if (!j) return;
    for (const JunctionMove& h : j->holders)
        if (h.agent == move.agent) return;
    std::erase_if(j->waiters, [&](const Waiter& w) { return w.move.agent == move.agent; });
    j->holders.push_back(move);
}

// Leaves the waiters alone; does nothing if the agent holds nothing here.
void JunctionTable::Release(int node, int agent) {
    if (Junction* j = Find(node))
        std::erase_if(j->holders, [&](const JunctionMove& h) { return h.agent == agent; });
}

// Goes through every junction, since a vehicle can hold several at once. Agent numbers are reused
// by later spawns, so an entry left behind would pass to the next vehicle with that number.
void JunctionTable::Forget(int agent) {
    for (auto& [node, j] : junctions_) {
        std::erase_if(j.holders, [&](const JunctionMove& h) { return h.agent == agent; });
        std::erase_if(j.waiters, [&](const Waiter& w) { return w.move.agent == agent; });
    }
}

// Waiters are not counted; a node that is no junction gives 0.
int JunctionTable::HolderCount(int node) const {
    const Junction* j = Find(node);
    return j ? int(j->holders.size()) : 0;
}

}  // namespace boleia::traffic

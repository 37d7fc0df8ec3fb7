// Right of way at junctions, for the traffic spawner.
//
// A junction is a road graph node where three or more roads' ends or points meet (three or more
// distinct neighbour nodes). Its stop line lies `clearanceM` before the node on every approach:
// the widest half road there plus a margin, so a vehicle standing at it is clear of the cross
// road. A vehicle reaches the stop line only with the junction's permission for its movement
// (the edge it comes in on, its lane, the edge it leaves on). Permission is given when the
// movement's sweep through the junction keeps clear of every movement already holding the
// junction and of every conflicting one that has waited longer: the first to arrive goes first,
// movements that do not cross (opposite straight ahead, right turns, a queue on one lane) go
// together. A vehicle holds the junction until its rear has left it on the far side. Since
// permission is never taken back and the oldest waiter is held up only by vehicles already
// crossing, nobody waits for ever while the vehicles inside drive on.
#pragma once

#include <unordered_map>
#include <vector>

#include "platform/core/math.h"
#include "platform/roads/road_graph.h"

namespace boleia::traffic {

// A movement through a junction: the sweep of the vehicle's lane from its stop line to the
// node and on towards its exit, and the vehicle's width.
struct JunctionMove {
    int agent = -1;
    int in = -1, out = -1;  // edges
    int inLane = 0, outLane = 0;
    Vector2 stop{0}, node{0}, exit{0};  // flat lane points: the sweep is stop-node-exit
    float halfWidthM = 0.9f;
};

// Where a vehicle on `inLane` of edge `in` turns into `outLane` of edge `out`: the crossing
// point of the two lanes' centre lines (so a turn keeps to its own lanes on both roads), or the
// end of the incoming lane when they run nearly straight on or back.
Vector3 LaneCorner(const RoadGraph& g, int in, int inLane, int out, int outLane);

class JunctionTable {
public:
    // Beyond the widest half road: the stop line, far enough back that a 12 m bus cutting a
    // corner keeps clear of a car waiting there.
    float marginM = 6.5f;
    float sideMarginM = 0.5f;  // sideways room between two sweeps that pass each other

    // Finds the junctions of `g` (replaces what was there).
    void Build(const RoadGraph& g);
    bool IsJunction(int node) const { return Find(node) != nullptr; }
    // From the node to its stop line, metres (0 for a node that is no junction).
    float ClearanceM(int node) const;

    // The movement of a vehicle of `halfWidthM` on `lane` from edge `in` into edge `out`.
    JunctionMove MoveOf(const RoadGraph& g, int agent, int in, int inLane, int out, int outLane,
                        float halfWidthM) const;
    // Asks for the way through `node`; true grants it (hold it until Release). A refused
    // vehicle waits in line from its first refusal on; it must ask again every step it still
    // waits (`step` counts the spawner's steps, `now` is its clock).
    bool Request(int node, const JunctionMove& move, long step, double now);
    // Takes the way through `node` without asking (a vehicle already inside drives out).
    void Hold(int node, const JunctionMove& move);
    void Release(int node, int agent);
    // The vehicle left the road (taken back, crashed): it holds and waits nowhere any more.
    void Forget(int agent);
    void Clear() { junctions_.clear(); }

    // Do the two movements' sweeps come too close (or merge into one lane)?
    bool Conflict(const JunctionMove& a, const JunctionMove& b) const;
    int HolderCount(int node) const;

private:
    struct Waiter {
        JunctionMove move;
        double since = 0;
        long lastStep = 0;
    };
    struct Junction {
        float clearanceM = 0;
        std::vector<JunctionMove> holders;
        std::vector<Waiter> waiters;
    };
    const Junction* Find(int node) const;
    Junction* Find(int node);
    std::unordered_map<int, Junction> junctions_;
};

}  // namespace boleia::traffic

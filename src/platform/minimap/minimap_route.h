// MiniMapRoute: the minimap package's route object. While its object is active and both ends
// are set, it finds the way along the road graph (A* from the road nodes nearest to each end)
// and draws it as a line only the minimap camera sees. The start is usually the player's
// vehicle: the route follows it, dropping the part behind, and is found again when the start
// leaves it (a wrong turn) or the destination moves.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/world.h"
#include "platform/roads/road_graph.h"
#include "platform/roads/road_network.h"

namespace boleia {

class Mesh;
class MeshFilter;

class MiniMapRoute : public Behaviour {
public:
    Ref<Transform> start;          // starting point (the vehicle); empty: nothing is drawn
    Ref<Transform> destination;    // empty: nothing is drawn
    Ref<RoadNetwork> network;      // empty: the scene's first RoadNetwork
    float offRouteDistanceM = 30;  // the start this far from the route finds it again
    float destinationMovedM = 10;  // the destination moving this far finds it again
    float lineWidthM = 10;         // about 8 px on the corner map
    float lineHeightM = 4;         // above the road, so terrain never covers it
    Color lineColor{0.15f, 0.55f, 1.0f, 1};

    // Sets both ends at once (either may be null).
    void SetPoints(Transform* from, Transform* to);
    // Drops both ends and the route.
    void ClearPoints();

    // The route last found (may be empty); valid until the next Update.
    const RoadRoute& route() const { return route_; }
    bool hasRoute() const { return route_.found() && !route_.points.empty(); }
    // Index of the route point that begins the segment the start is on.
    int progressIndex() const { return progress_; }
    // The route from the start's place on it to its end: fills `out`, returns the count.
    int RemainingPoints(std::vector<Vector3>& out) const;
    // Along the route from the start's place on it to its last point, metres.
    float RemainingLengthM() const;
    // How many times a route was searched for (tests and the drive commands read it).
    int queryCount() const { return queries_; }
    // The drawn line's mesh (empty when nothing is drawn).
    const Mesh* lineMesh() const;

    // Searches or follows now instead of waiting for Update (callers that moved an end).
    void Refresh();

    void Awake() override;
    void OnDisable() override;
    void Update() override;
    BOLEIA_FIELDS(MiniMapRoute, start, destination, network, offRouteDistanceM, destinationMovedM,
                  lineWidthM, lineHeightM, lineColor)

private:
    const RoadGraph* Graph();
    void Search();
    bool FollowStart();  // false when the start left the route
    void DrawLine();
    void HideLine();

    RoadRoute route_;
    int progress_ = 0;
    int drawnProgress_ = -1;
    int queries_ = 0;
    const Transform* searchedFrom_ = nullptr;
    const Transform* searchedTo_ = nullptr;
    Vector3 searchedToPosition_{0};
    std::shared_ptr<const RoadGraph> graph_;
    static constexpr int64_t kNetworkLookupIntervalFrames = 30;
    int64_t nextNetworkLookup_ = 0;  // frame of the next world-wide look-up for a map
    Ref<GameObject> line_;
    std::shared_ptr<Mesh> mesh_;
};

// Closest point to p on segment ab; *t gets the fraction along it.
Vector3 ClosestPointOnSegment(const Vector3& p, const Vector3& a, const Vector3& b, float* t);

}  // namespace boleia

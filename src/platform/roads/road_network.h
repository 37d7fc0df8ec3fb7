// RoadNetwork: the component that carries a scene's road graph, for the GPS route, the
// minimap and the traffic to find (one per map; FindIn returns the first active one).
#pragma once

#include <memory>

#include "platform/core/world.h"
#include "platform/roads/road_graph.h"

namespace boleia {

class RoadNetwork : public Component {
public:
    std::shared_ptr<const RoadGraph> graph;  // shared: built once, read by everyone
    float kmScale = 100;                     // shown km = scene metres / 1000 x kmScale

    // The world's first road network, or null. Scans every object: keep it in a Ref.
    static RoadNetwork* FindIn(const World& world) { return world.FindObjectOfType<RoadNetwork>(); }

    bool WantsFrameHooks() const override { return false; }
    int nodeCount() const { return graph ? graph->nodeCount() : 0; }
    int edgeCount() const { return graph ? graph->edgeCount() : 0; }
    BOLEIA_FIELDS(RoadNetwork, kmScale)
};

}  // namespace boleia

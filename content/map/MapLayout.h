// MapLayout: the map's data worked out into world geometry — city grids and their streets,
// highways densified gate to gate, sign and depot positions — and the road graph over it.
// Pure data: building the physics and visuals from it is MapBuilder's job.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "content/map/MapData.h"
#include "platform/roads/road_graph.h"

namespace boleia::content {

constexpr float kHighwaySpacingM = 10;  // between densified highway points

struct CityLayout {
    std::string id, name, region;
    Vector3 center{0};
    float halfWidth = 0, halfDepth = 0;         // of the street grid
    std::vector<std::vector<Vector3>> streets;  // each a straight line with a point per crossing
};

struct HighwayLayout {
    std::string id, name, ref, fromCity, toCity;
    RoadProfileData profile;
    std::vector<Vector3> centre;  // from the `from` gate to the `to` gate
    float lengthM = 0;
};

struct SignPlacement {
    std::string highway;
    Vector3 position{0};      // foot of the post, beside the right shoulder
    Vector3 facing{0, 0, 1};  // the panel's front, towards the traffic that reads it
    std::vector<SignLine> lines;
    std::vector<std::string> texts;  // "Campinas 50 km"
};

struct DepotPlacement {
    std::string id, city;
    Vector3 position{0};
};

struct MapLayout {
    float kmScale = 100;
    RoadProfileData streetProfile;
    std::vector<CityLayout> cities;
    std::vector<HighwayLayout> highways;
    std::vector<SignPlacement> signs;
    std::vector<DepotPlacement> depots;

    const CityLayout* FindCity(const std::string& id) const;
    const HighwayLayout* FindHighway(const std::string& id) const;
    // How far a city's paved plate reaches past its street grid (and so past its gates).
    float CityPlateMarginM() const { return streetProfile.HalfWidth() + 4; }
};

// Where a gate ("E4") of a city lies and which way is out of the grid; false for a bad gate.
bool GatePoint(const CityData& city, const std::string& gate, Vector3& point, Vector3& outward);

// False with a message when the data does not fit together (e.g. a sign past its highway's end).
bool BuildMapLayout(const MapData& data, MapLayout& out, std::string& error);

// Streets and highways as roads of one graph; highways join the street ends at their gates.
std::shared_ptr<RoadGraph> BuildRoadGraph(const MapLayout& layout);

}  // namespace boleia::content

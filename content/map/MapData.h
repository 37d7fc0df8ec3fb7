// The map's data (content/data/map/*.json): cities with their street grids and depot sites,
// highways as a few control points between city gates, road profiles and road signs.
//
// Positions are scene metres with +X east, +Y up and +Z north; shown km = metres / 1000 x
// kmScale. A gate names where a highway leaves a city's grid: an edge letter (N, S, E, W) and
// the street index along it, e.g. "E4" is the end of the fifth east-west street on the east
// side (streets counted from the south or west edge, 0 to blocks).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "road/SignLine.h"

namespace boleia::content {

struct RoadProfileData {
    int lanesPerDirection = 1;
    float laneWidth = 3.5f;  // m
    float median = 0;        // m between the two directions
    float shoulder = 1;      // m beyond the outer lane on each side
    float speedLimitKmh = 60;
    float HalfWidth() const {
        return median * 0.5f + float(lanesPerDirection) * laneWidth + shoulder;
    }
};

struct DepotData {
    std::string id;
    Vector2 at{0};  // metres east and north of the city centre, on a street
};

struct CityData {
    std::string id, name, region;
    Vector3 center{0};
    int blocksX = 4, blocksZ = 4;
    float blockSize = 40;
    std::vector<DepotData> depots;
    float width() const { return float(blocksX) * blockSize; }
    float depth() const { return float(blocksZ) * blockSize; }
};

struct GateRef {
    std::string city, gate;
};

struct HighwayData {
    std::string id, name, ref, profile;
    GateRef from, to;
    std::vector<Vector3> points;  // control points between the two gates
};

struct SignData {
    std::string highway;
    bool forward = true;  // for traffic from `from` to `to`
    float at = 0;         // metres along the highway from where that traffic enters it
    std::vector<SignLine> lines;
};

struct MapData {
    float kmScale = 100;
    std::vector<CityData> cities;
    std::map<std::string, RoadProfileData> profiles;
    std::string cityStreets;  // profile of the city streets
    std::vector<HighwayData> highways;
    std::vector<SignData> signs;

    const CityData* FindCity(const std::string& id) const;
    const HighwayData* FindHighway(const std::string& id) const;
    const RoadProfileData* FindProfile(const std::string& name) const;
};

// Reads cities.json, highways.json and signs.json from `folder`. False with a message naming
// the file and the entry on bad input; `out` is left as it was.
bool LoadMapData(const std::string& folder, MapData& out, std::string& error);
// content/data/map; logs "[MAP] ..." and returns nothing on failure.
std::optional<MapData> LoadDefaultMapData();
std::string DefaultMapFolder();

}  // namespace boleia::content

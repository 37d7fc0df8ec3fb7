// Working out each depot's yard, bay, lane and markers from its site on the city grid.
#include "content/map/DepotYards.h"

#include <cmath>

namespace boleia::content {

namespace {

constexpr float kGridTolerance = 0.05f;
constexpr float kRearMarginM = 1.5f;  // between the trailer's rear and the yard's back edge
constexpr float kBayOffsetM = 4.5f;   // lane centre line beyond the street's edge
constexpr float kYardDepthM = 16;     // yard width across, from the street's edge
constexpr float kFinishOffsetM = 2;   // destination marker, off the street's centre line
constexpr float kLotInsetM = 2.5f;    // buildings keep this far inside the pavement's edge
constexpr float kWarehouseGapM = 1;   // between the yard's back edge and the warehouse's docks

float BlockSizeOf(const CityLayout& c) {
    for (const auto& s : c.streets)
        if (s.size() >= 2) return glm::length(s[1] - s[0]);
    return 0;
}

bool OnGridLine(float rel, float block, int& index) {
    float f = rel / block;
    index = int(std::lround(f));
    return std::abs(f - float(index)) * block < kGridTolerance;
}

}  // namespace

bool LayOutDepotYard(const CityLayout& city, const DepotPlacement& depot, float streetHalfWidth,
                     DepotYardLayout& out, std::string& error) {
    const float b = BlockSizeOf(city);
    const float h = streetHalfWidth;
    auto fail = [&](const std::string& why) {
        error = "depot '" + depot.id + "': " + why;
        return false;
    };
    if (b <= 0) return fail("its city has no streets");
    const Vector3 corner = city.center - Vector3(city.halfWidth, 0, city.halfDepth);
    const float relX = depot.position.x - corner.x, relZ = depot.position.z - corner.z;
    const int blocksX = int(std::lround(2 * city.halfWidth / b));
    const int blocksZ = int(std::lround(2 * city.halfDepth / b));
    int ix = 0, iz = 0;
    const bool onNorthSouth = OnGridLine(relX, b, ix);
    const bool onEastWest = OnGridLine(relZ, b, iz);
    if (onNorthSouth == onEastWest)
        return fail("it must stand on one street, between two crossings");

    // Along the street (a) and across it (s), with the grid counts on each.
    const Vector3 a = onNorthSouth ? Vector3(0, 0, 1) : Vector3(1, 0, 0);
    const Vector3 s = onNorthSouth ? Vector3(1, 0, 0) : Vector3(0, 0, 1);
    const float along = onNorthSouth ? relZ : relX;
    const int lineAcross = onNorthSouth ? ix : iz;
    const int blocksAlong = onNorthSouth ? blocksZ : blocksX;
    const int blocksAcross = onNorthSouth ? blocksX : blocksZ;
    const float halfAlong = float(blocksAlong) * b / 2, halfAcross = float(blocksAcross) * b / 2;
    const int k = int(std::floor(along / b));
    if (k < 0 || k >= blocksAlong || lineAcross < 0 || lineAcross > blocksAcross)
        return fail("it lies outside its city's grid");
    // Towards the city's middle: there the neighbouring blocks exist.
    const float f = (float(k) + 0.5f) * b < halfAlong ? 1.f : -1.f;
    const float side = float(lineAcross) * b < halfAcross ? 1.f : -1.f;
    const int sideBlock = side > 0 ? lineAcross : lineAcross - 1;
    if (sideBlock < 0 || sideBlock >= blocksAcross) return fail("no block beside it");

    const float uKingpin = h + kRearMarginM + kTrailerRearToKingpinM;
    const float uLaneEnd = uKingpin + kYardLaneLengthM;
    if (uLaneEnd > b + h && (k + int(f) < 0 || k + int(f) >= blocksAlong))
        return fail("its lane would run off the city's grid");
    if (uKingpin + kYardMarkerAheadM > b + h || b - 2 * h < kTrailerRearToKingpinM + 8)
        return fail("its block is too small for a trailer bay");

    // (u, v): metres from the block's back edge along f, and from the street's line to the yard.
    const float backEdge = f > 0 ? float(k) * b : float(k + 1) * b;
    const Vector3 origin = corner + (onNorthSouth ? Vector3(float(lineAcross) * b, 0, backEdge)
                                                  : Vector3(backEdge, 0, float(lineAcross) * b));
    const Vector3 forward = a * f, across = s * side;
    auto at = [&](float u, float v) { return origin + forward * u + across * v; };
    auto rect = [&](float u0, float u1, float v0, float v1) {
        Vector3 p = at(u0, v0), q = at(u1, v1);
        return GroundRect{{std::min(p.x, q.x), std::min(p.z, q.z)},
                          {std::max(p.x, q.x), std::max(p.z, q.z)}};
    };

    const float vBay = h + kBayOffsetM;
    out.depotId = depot.id;
    out.city = depot.city;
    out.laneDirection = forward;
    out.kingpin = at(uKingpin, vBay);
    out.trailerPosition = at(uKingpin - kTrailerRootToKingpinM, vBay);
    out.trailerRotation = glm::angleAxis(std::atan2(forward.x, forward.z), Vector3(0, 1, 0));
    out.start = at(uKingpin + kYardMarkerAheadM, vBay);
    out.finish = at(b / 2, kFinishOffsetM);
    out.yard = rect(h, b - h, h, h + kYardDepthM);
    out.lane = rect(uKingpin, uLaneEnd, vBay - kYardLaneWidthM / 2, vBay + kYardLaneWidthM / 2);
    out.warehouse = rect(h + kLotInsetM, b - h - kLotInsetM, h + kYardDepthM + kWarehouseGapM,
                         b - h - kLotInsetM);
    out.warehouseFacing = -across;
    return true;
}

bool LayOutDepotYards(const MapLayout& layout, std::vector<DepotYardLayout>& out,
                      std::string& error) {
    std::vector<DepotYardLayout> yards;
    for (const DepotPlacement& d : layout.depots) {
        const CityLayout* city = layout.FindCity(d.city);
        if (!city) {
            error = "depot '" + d.id + "': no city '" + d.city + "'";
            return false;
        }
        DepotYardLayout y;
        if (!LayOutDepotYard(*city, d, layout.streetProfile.HalfWidth(), y, error)) return false;
        yards.push_back(std::move(y));
    }
    out = std::move(yards);
    return true;
}

bool TouchesDepotYard(const std::vector<DepotYardLayout>& yards, const GroundRect& r) {
    for (const DepotYardLayout& y : yards)
        if (y.yard.Overlaps(r) || y.lane.Overlaps(r) || y.warehouse.Overlaps(r)) return true;
    return false;
}

}  // namespace boleia::content

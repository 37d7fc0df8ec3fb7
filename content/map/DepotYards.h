// Depot yards: the paved lot beside a depot's street where a job's trailer waits in a bay.
//
// A yard fills the near half of the block beside the depot site. The trailer stands in its bay
// parallel to the street, legs down, pointing at the next cross street; ahead of its kingpin a
// straight lane 7 m wide runs through the yard, over the cross street and into the next block,
// kept clear of buildings. The entry marker stands on that lane 16 m ahead of the kingpin, so
// a truck that stops in it is lined up to back onto the trailer. Jobs to the depot end on the
// depot's street, beside the yard. Behind the yard, across from the street, stands the
// depot's warehouse with its loading docks facing the yard.
#pragma once

#include <string>
#include <vector>

#include "content/map/MapLayout.h"

namespace boleia::content {

// A rectangle on the ground (world x/z, metres).
struct GroundRect {
    Vector2 min{0}, max{0};
    bool Overlaps(const GroundRect& o) const {
        return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
    }
    bool Contains(Vector2 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
};

struct DepotYardLayout {
    std::string depotId, city;
    Vector3 start{0};                        // entry marker, on the lane
    Vector3 finish{0};                       // destination marker, on the depot's street
    Vector3 trailerPosition{0};              // the trailer's root
    Quaternion trailerRotation{1, 0, 0, 0};  // its +Z along the lane
    Vector3 kingpin{0};                      // where the trailer's kingpin stands (ground level)
    Vector3 laneDirection{0, 0, 1};          // from the kingpin out of the bay
    GroundRect yard, lane;                   // paved yard; the clear lane ahead of the kingpin
    GroundRect warehouse;                    // behind the yard, across from the street
    Vector3 warehouseFacing{0, 0, 1};        // from the warehouse towards the yard (its docks)
};

inline constexpr float kYardLaneWidthM = 7;
inline constexpr float kYardLaneLengthM = 40;
inline constexpr float kYardMarkerAheadM = 16;          // entry marker ahead of the kingpin
inline constexpr float kTrailerRearToKingpinM = 12.4f;  // the 13.6 m semi-trailer's
inline constexpr float kTrailerRootToKingpinM = 5.6f;

// The yard of one depot of `city`; false with a message when the site is not on one of the
// city's streets or no neighbouring block can hold the lane.
bool LayOutDepotYard(const CityLayout& city, const DepotPlacement& depot, float streetHalfWidth,
                     DepotYardLayout& out, std::string& error);

// Every depot's yard; false with a message naming the depot on the first that does not fit.
bool LayOutDepotYards(const MapLayout& layout, std::vector<DepotYardLayout>& out,
                      std::string& error);

// True when a ground rectangle touches any yard, lane or warehouse (buildings keep off these).
bool TouchesDepotYard(const std::vector<DepotYardLayout>& yards, const GroundRect& r);

}  // namespace boleia::content

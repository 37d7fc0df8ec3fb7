// MapMarker: a place the full-screen map shows — a city, a depot, a fuel station, a toll, a
// road's name — at its object's position, with the label the map writes beside it. Scene
// builders add one to the object that stands for the place; the map gathers them when it
// opens (a walk over every object), so markers added later show at the next opening.
#pragma once

#include <string>

#include "platform/core/world.h"

namespace boleia {

enum class MapMarkerKind {
    City = 0,         // name in bold over the built-up area (`extentM`)
    Depot = 1,        // a warehouse pictogram; its label when zoomed in
    FuelStation = 2,  // a red disc
    Toll = 3,         // a violet disc
    RoadName = 4,     // the road's number in a shield, its name when zoomed in
    Job = 5,          // a green disc (a job's destination)
};

class MapMarker : public Component {
public:
    MapMarkerKind kind = MapMarkerKind::City;
    std::string label;      // "Campinas", "SP-348"
    std::string subLabel;   // second line when zoomed in ("Rodovia dos Bandeirantes")
    Vector2 extentM{0, 0};  // half size on the ground (x east, y north), for areas; 0: a point

    bool WantsFrameHooks() const override { return false; }
    BOLEIA_FIELDS(MapMarker, kind, label, subLabel, extentM)
};

}  // namespace boleia

// MapMarkers: the full-screen map's cities, depots and road names.
#include "content/map/MapMarkers.h"

#include <map>

#include "content/kit/SceneKit.h"
#include "platform/minimap/map_marker.h"

namespace boleia::content {

namespace {
MapMarker* Mark(GameObject& go, MapMarkerKind kind, std::string label) {
    auto* m = go.AddComponent<MapMarker>();
    m->kind = kind;
    m->label = std::move(label);
    return m;
}
}  // namespace

int AddMapMarkers(GameObject& root, const MapLayout& layout) {
    int count = 0;
    if (Transform* cities = root.transform().Find("Cities"))
        for (const CityLayout& c : layout.cities)
            if (Transform* city = cities->Find(c.id)) {
                Mark(city->gameObject(), MapMarkerKind::City, c.name)->extentM = {c.halfWidth,
                                                                                  c.halfDepth};
                ++count;
            }
    if (Transform* depots = root.transform().Find("Depots")) {
        // Depots are numbered per city, in layout order. operator[] starts a new city at 0, so
        // depots in cities A, B, A read 1, 1, 2. A depot with no object under "Depots" is passed
        // over before the increment and leaves no gap in the numbers.
        std::map<std::string, int> perCity;
        for (const DepotPlacement& d : layout.depots)
            if (Transform* depot = depots->Find(d.id)) {
                const int n = ++perCity[d.city];
                Mark(depot->gameObject(), MapMarkerKind::Depot, "Depósito " + std::to_string(n));
                ++count;
            }
    }
    if (Transform* roads = root.transform().Find("Roads"))
        for (const HighwayLayout& h : layout.highways) {
            Transform* road = roads->Find(h.id);
            // The empty check keeps the index below in range, since size / 2 of an empty list
            // would still read element 0.
            if (!road || h.centre.empty()) continue;
            // The middle is taken by point count: 5 points give index 2. That matches the middle
            // of the length as far as the points are evenly spaced.
            GameObject* at = kit::ChildAtWorld(road, "NomeNoMapa", h.centre[h.centre.size() / 2]);
            Mark(*at, MapMarkerKind::RoadName, h.ref)->subLabel = h.name;
            ++count;
        }
    return count;
}

}  // namespace boleia::content

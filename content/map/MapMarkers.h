// MapMarkers: what the full-screen map writes on the country — a marker per city (its name
// over its built-up area), per depot ("Depósito 1") and per highway (its number and name, at
// the middle of its length). Places added later (fuel stations, tolls) add a MapMarker of
// their kind on their own object the same way.
#pragma once

#include "content/map/MapLayout.h"
#include "platform/core/world.h"

namespace boleia::content {

// Under `root` (the map): a MapMarker on each "Cities/<id>" and "Depots/<id>" object, and
// "Roads/<id>/NomeNoMapa" for each highway. Returns how many markers it added.
int AddMapMarkers(GameObject& root, const MapLayout& layout);

}  // namespace boleia::content

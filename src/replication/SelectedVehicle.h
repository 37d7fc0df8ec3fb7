// The one rule every spawner shares: the vehicle to spawn is the catalog entry at the stored
// "SHOP_SELECTED_INDEX" (default 0), clamped into the catalog.
#pragma once

#include "economy/VehicleCatalog.h"

namespace boleia {

inline constexpr const char* kSelectedIndexKey = "SHOP_SELECTED_INDEX";

// The int stored at "SHOP_SELECTED_INDEX", unclamped (online spawners send it as it is).
int StoredSelectedIndex();
// The entry at `index` clamped into the catalog; null without a catalog or with an empty one.
const VehicleEntry* SelectedEntry(const VehicleCatalogSO* catalog, int index);
// That entry's template; an empty Prefab when there is no entry or it has no template.
Prefab SelectedTemplate(const VehicleCatalogSO* catalog, int index);

}  // namespace boleia

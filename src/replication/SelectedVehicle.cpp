// The selected vehicle: the stored shop index clamped into the catalog.
#include "replication/SelectedVehicle.h"

#include "core/Prefs.h"

namespace boleia {

int StoredSelectedIndex() {
    return Prefs().GetInt(kSelectedIndexKey, 0);
}

const VehicleEntry* SelectedEntry(const VehicleCatalogSO* catalog, int index) {
    return catalog ? catalog->At(index) : nullptr;
}

Prefab SelectedTemplate(const VehicleCatalogSO* catalog, int index) {
    const VehicleEntry* entry = SelectedEntry(catalog, index);
    return entry ? entry->template_ : Prefab{};
}

}  // namespace boleia

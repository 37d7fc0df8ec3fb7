// The vehicle catalog: every vehicle the shop sells and the spawners place, in a fixed order.
// An entry's position is the vehicle's number everywhere ("SHOP_SELECTED_INDEX",
// "SHOP_RENTED_INDEX", the spawners), so entries are only ever appended to catalog.json.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/TruckTypes.h"
#include "platform/core/object.h"
#include "platform/render/texture.h"

namespace boleia {

struct VehicleEntry {
    std::string id;                         // stable: ownership is stored under "VEH_OWNED_" + id
    std::string displayName;                // shown on the shop's list button
    int price = 0;                          // reais
    std::shared_ptr<render::Texture> icon;  // list button picture; may be empty
    Prefab template_;       // the full drivable vehicle ("template" is taken by C++)
    bool selected = false;  // run time only: set on the selected entry by the shop
    TipoCaminhao tipo = TipoCaminhao::Reboque;
    float cameraDistance = 8;  // showroom camera distance, m
    float cameraEight = 1.5f;  // showroom camera height offset, m
    // Listed by hand: the template reads under its own name, "template".
    void VisitFields(FieldVisitor& v) const {
        v.Visit(
            "id, displayName, price, icon, template, selected, tipo, cameraDistance, "
            "cameraEight",
            id, displayName, price, icon, template_, selected, tipo, cameraDistance, cameraEight);
    }
};

struct VehicleCatalogSO {
    std::vector<VehicleEntry> vehicles;

    int count() const { return int(vehicles.size()); }
    // `index` clamped into 0 .. count-1; -1 for an empty catalog.
    int ClampIndex(int index) const;
    // The entry at the clamped index; null for an empty catalog.
    const VehicleEntry* At(int index) const;
    VehicleEntry* At(int index);
    // First entry with this id, or -1.
    int IndexOf(const std::string& id) const;
    BOLEIA_RECORD(vehicles)
};

// Turns a catalog's "template" name into the vehicle template; an empty Prefab when unknown.
using VehicleTemplateResolver = std::function<Prefab(const std::string& name)>;

// Reads catalog.json ({"vehicles": [{"id", "displayName", "price", "template", "tipo",
// "cameraDistance", "cameraEight"}, ...]}). False with a message naming the file and the entry
// on bad input (missing field, unknown tipo or template, repeated id); `out` is then unchanged.
bool LoadVehicleCatalog(const std::string& path, const VehicleTemplateResolver& resolve,
                        VehicleCatalogSO& out, std::string& error);

}  // namespace boleia

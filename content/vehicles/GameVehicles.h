// The game's vehicle templates: physics from content/data/vehicles, the primitive models, the
// kind (TipoCaminhaoInfo) and the spawn wiring (OnSpawnTruck); the trailers by cargo body;
// and the catalog of content/data/catalog.json built on them.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "content/vehicles/VehicleModels.h"
#include "core/TruckTypes.h"
#include "economy/VehicleCatalog.h"

namespace boleia::content {

// The drivable vehicle of "<fileName>.json" ("tractor_unit", "dump_truck", "box_truck",
// "bus", "car", "car_towing"); an empty Prefab (and a log line) when it cannot be loaded.
Prefab MakeGameVehicleTemplate(const std::string& fileName);
// The kind a definition's `kind` stands for ("tractor" -> Reboque ...); Reboque when unknown.
TipoCaminhao TipoForKind(const std::string& kind);

// A trailer of "<fileName>.json" ("semi_trailer_2axle", "semi_trailer_3axle", "car_trailer")
// with `body` and `cargoKg` on board, tagged "Trailer"; empty on failure.
Prefab MakeGameTrailerTemplate(const std::string& fileName, TrailerBody body, float cargoKg = 0);

// content/data/catalog.json with its templates; logs "[CATALOG] ..." and returns nothing on
// bad data. Each call builds fresh templates: load it once per scene and share the result.
std::shared_ptr<VehicleCatalogSO> LoadGameCatalog();
std::string DefaultCatalogPath();

}  // namespace boleia::content

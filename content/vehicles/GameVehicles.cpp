// The game's vehicle and trailer templates and the catalog that lists them.
#include "content/vehicles/GameVehicles.h"

#include "content/vehicles/TruckSystems.h"
#include "core/GameNames.h"
#include "platform/core/log.h"
#include "platform/minimap/minimap_camera.h"
#include "replication/OnSpawnTruck.h"
#include "truck/DashboardGauges.h"

namespace boleia::content {

// Matches whole names, case included. "tractor" has no line of its own: it reaches the final
// return, as does an unknown kind, which gives Reboque with no log line.
TipoCaminhao TipoForKind(const std::string& kind) {
    if (kind == "dump") return TipoCaminhao::Cacamba;
    if (kind == "box") return TipoCaminhao::Carroceria;
    if (kind == "bus") return TipoCaminhao::Onibus;
    if (kind == "car") return TipoCaminhao::Carro;
    if (kind == "car_towing") return TipoCaminhao::CarroReboque;
    return TipoCaminhao::Reboque;
}

// The definition is read and checked here, once, while the work on a root sits in the lambda. The
// lambda holds its own copies of `model` and `tipo`, so it does not depend on this call's locals.
Prefab MakeGameVehicleTemplate(const std::string& fileName) {
    std::optional<VehicleDefinition> def = FindVehicleDefinition(fileName);
    if (!def) return {};
    if (def->isTrailer()) {
        Log::Error("Vehicle definition " + fileName + " is a trailer, not a drivable vehicle");
        return {};
    }
    TipoCaminhao tipo = TipoForKind(def->kind);
    VisualBuilder model = MakeVehicleVisual(def->kind);
    return MakeVehiclePrefab(*def, [model, tipo](GameObject& root, const VehicleDefinition& d) {
        // The model has to come first: AddTruckSystems finds "Luzes", "Giroflex" and "Painel" by
        // name and skips what is not there yet.
        model(root, d);
        root.AddComponent<TipoCaminhaoInfo>()->tipo = tipo;
        auto* controller = root.GetComponent<VehicleController>();
        AddTruckSystems(root, d);
        root.AddComponent<DashboardGauges>()->carController = controller;
        auto* spawn = root.AddComponent<OnSpawnTruck>();
        spawn->carController = controller;
        // The overhead camera of the minimap rides with the vehicle.
        GameObject* minimap = root.world().CreateObject("MiniMapCamera", &root.transform());
        // AddVehicleNetworkSync finds this camera by the name "MiniMapCamera" directly under the
        // root, so the name and the parent must stay as they are.
        spawn->minimapCamera = minimap->AddComponent<MiniMapCamera>();
    });
}

Prefab MakeGameTrailerTemplate(const std::string& fileName, TrailerBody body, float cargoKg) {
    std::optional<VehicleDefinition> def = FindVehicleDefinition(fileName);
    if (!def) return {};
    if (!def->isTrailer()) {
        Log::Error("Vehicle definition " + fileName + " is not a trailer");
        return {};
    }
    VisualBuilder model = MakeVehicleVisual(def->kind, body);
    // The cargo body is already chosen inside `model`; `cargoKg` goes to the prefab separately, so
    // the load seen and the mass carried are set independently.
    return MakeTrailerPrefab(*def, cargoKg, [model](GameObject& root, const VehicleDefinition& d) {
        model(root, d);
        AddTruckSystems(root, d);
        root.tag = std::string(names::kTrailer);
    });
}

std::string DefaultCatalogPath() {
    return std::string(BOLEIA_CONTENT_DIR) + "/data/catalog.json";
}

std::shared_ptr<VehicleCatalogSO> LoadGameCatalog() {
    auto catalog = std::make_shared<VehicleCatalogSO>();
    std::string error;
    // MakeGameVehicleTemplate is handed over as the function that turns a file name into a
    // template. On failure the partly filled catalog is dropped, so a caller sees a whole one or
    // null.
    if (!LoadVehicleCatalog(DefaultCatalogPath(), MakeGameVehicleTemplate, *catalog, error)) {
        Log::Error("[CATALOG] " + error);
        return nullptr;
    }
    return catalog;
}

}  // namespace boleia::content

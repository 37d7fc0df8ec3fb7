// OnSpawnTruck: first gear, the saved tank level per vehicle, and the scene's links to it.
#include "replication/OnSpawnTruck.h"

#include "core/GameNames.h"
#include "core/Prefs.h"

namespace boleia {

std::string OnSpawnTruck::FuelKey(std::string_view id) {
    return "Fuel_" + std::string(id);
}

std::string OnSpawnTruck::VehicleId(std::string_view objectName) {
    return names::VehicleId(objectName);
}

void OnSpawnTruck::Start() {
    // The id has to be settled before the tank is read, since it forms the key. An object named
    // "Truck(Clone)" loads from "Fuel_Truck".
    if (idTruck.empty()) idTruck = VehicleId(gameObject().name);
    if (VehicleController* own = GetComponent<VehicleController>()) {
        own->NGear = false;
        own->currentGear = 1;
    }
    // With nothing saved under the key, the tank keeps the level it came with: the controller's
    // own, or `fuel` when no controller is linked.
    float fallback = carController ? carController->fuelTank : fuel;
    fuel = Prefs().GetFloat(FuelKey(idTruck), fallback);
    if (carController) carController->fuelTank = fuel;
    // Set only once the saved level is loaded. A vehicle disabled before its first run may already
    // carry an id, and without this flag SalvarEGravar would overwrite the player's saved level
    // with the template's.
    started_ = true;
    StartRoutine(SalvarPeriodicamente());

    if (!SceneNameEquals(world().activeScene().name, names::kMenuScene)) {
        OnWireScene.Invoke(*this);
    } else if (minimapCamera) {
        minimapCamera->SetEnabled(false);
    }
}

Routine OnSpawnTruck::SalvarPeriodicamente() {
    for (;;) {
        // The wait comes first, so the level just loaded is not written straight back.
        co_await WaitSeconds{saveIntervalSeconds};
        SalvarCombustivel();
    }
}

void OnSpawnTruck::SalvarCombustivel() {
    if (idTruck.empty()) return;  // not started yet: nothing was loaded, nothing to keep
    if (carController) fuel = carController->fuelTank;
    Prefs().SetFloat(FuelKey(idTruck), fuel);
}

void OnSpawnTruck::SalvarEGravar() {
    if (!started_) return;
    SalvarCombustivel();
    Prefs().Save();
}

void OnSpawnTruck::OnDisable() {
    SalvarEGravar();
}

void OnSpawnTruck::OnApplicationPause(bool paused) {
    if (paused) SalvarEGravar();
}

void OnSpawnTruck::OnApplicationQuit() {
    SalvarEGravar();
}

}  // namespace boleia

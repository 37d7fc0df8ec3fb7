// OnSpawnTruck: first gear, the saved tank level per vehicle, and the scene's links to it.
#include "replication/OnSpawnTruck.h"

#include "core/GameNames.h"
#include "core/Prefs.h"

namespace boleia {

std::string OnSpawnTruck::FuelKey(std::string_view id) {
    return "Fuel_" + std::string(id);
}

std::string OnSpawnTruck::VehicleId(std::string_view objectName) {
    std::string id(objectName);
    constexpr std::string_view kClone = "(Clone)";
    for (size_t at = id.find(kClone); at != std::string::npos; at = id.find(kClone, at))
        id.erase(at, kClone.size());
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    size_t b = 0, e = id.size();
    while (b < e && blank(id[b])) ++b;
    while (e > b && blank(id[e - 1])) --e;
    return id.substr(b, e - b);
}

void OnSpawnTruck::Start() {
    if (idTruck.empty()) idTruck = VehicleId(gameObject().name);
    if (VehicleController* own = GetComponent<VehicleController>()) {
        own->NGear = false;
        own->currentGear = 1;
    }
    float fallback = carController ? carController->fuelTank : fuel;
    fuel = Prefs().GetFloat(FuelKey(idTruck), fallback);
    if (carController) carController->fuelTank = fuel;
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

// OnSpawnTruck: on every drivable vehicle. When the vehicle first runs it puts the gearbox in
// first, restores the tank level saved under "Fuel_" + id, saves it every 10 s (and, flushing
// the store, when disabled, paused or quitting), and outside the menu wires the scene to the
// vehicle: minimap camera, vehicle camera, GPS origin, enter/exit, the freight load button and
// the engine-brake button. Those scene links run as handlers of `OnWireScene`, which the world
// scenes subscribe, so the vehicle needs no knowledge of who serves them.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/event.h"
#include "platform/core/world.h"
#include "platform/vehicle/vehicle_controller.h"

namespace boleia {

class OnSpawnTruck : public Behaviour {
public:
    std::string idTruck;  // may be empty: the object's name then gives the id
    Ref<VehicleController> carController;
    Ref<Component> minimapCamera;  // the minimap package's camera this vehicle carries
    bool useEngineBrake = true;    // false hides the mobile controls' engine-brake button
    float fuel = 0;                // last known tank level, litres
    float saveIntervalSeconds = 10;

    // The scene objects wired to this vehicle, recorded by the scene's links (OnWireScene) when
    // it first runs; each stays empty where the scene has none (enterExit: no driver on foot).
    Ref<Behaviour> minimapRenderer, setMiniMap, vehicleCameraController, sistemaFrete, enterExit,
        mobileButtons;

    // Raised, outside the scene "Menu", when a vehicle first runs, for each scene link to find
    // its part (camera, minimap, GPS, enter/exit, freight, mobile buttons) and point it here.
    static inline Event<OnSpawnTruck&> OnWireScene;

    // "Fuel_" + id.
    static std::string FuelKey(std::string_view id);
    // The object's name with every "(Clone)" removed and surrounding blanks trimmed.
    static std::string VehicleId(std::string_view objectName);

    void Start() override;
    void OnDisable() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    // fuel = the controller's tank level; written to "Fuel_" + id (no flush).
    void SalvarCombustivel();

    BOLEIA_FIELDS(OnSpawnTruck, idTruck, carController, minimapCamera, useEngineBrake, fuel,
                  saveIntervalSeconds, minimapRenderer, setMiniMap, vehicleCameraController,
                  sistemaFrete, enterExit, mobileButtons)

private:
    Routine SalvarPeriodicamente();
    void SalvarEGravar();
    bool started_ = false;
};

}  // namespace boleia

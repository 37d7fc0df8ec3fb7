// LightsIndicator: the dashboard icons of the driving screen. Turn arrows blink (each half
// `blinkSpeed` long) with the indicator mode, the hazard icon stays lit while all four signals
// blink, the lights icon shows off / low beam / high beam and the engine icon whether the
// engine runs.
#pragma once

#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle_controller.h"

namespace boleia {

class LightsIndicator : public Behaviour {
public:
    Ref<Image> indicatorLeft, indicatorRight, indicatorHazard, indicatorEngine, indicatorLights;
    Color indicatorOff{0.5f, 0.5f, 0.5f, 1};
    Color indicatorOn{0, 1, 0, 1};
    Color HazardOn{0, 1, 0, 1};
    float blinkSpeed = 0.5f;  // s, each on or off half
    Color lightsOff{0.5f, 0.5f, 0.5f, 1};
    Color lightsLow{1, 0.92156863f, 0.015686275f, 1};
    Color lightsHigh{0, 0, 1, 1};
    Color EngineOn{0, 1, 0, 1};
    Color EngineOff{0, 1, 0, 1};
    Ref<VehicleController> Car;  // empty: the active player vehicle
    float blinkTimer = 0;
    bool blinkState = false;

    void Update() override;

    BOLEIA_FIELDS(LightsIndicator, indicatorLeft, indicatorRight, indicatorHazard, indicatorEngine,
                  indicatorLights, indicatorOff, indicatorOn, HazardOn, blinkSpeed, lightsOff,
                  lightsLow, lightsHigh, EngineOn, EngineOff, Car, blinkTimer, blinkState)
};

}  // namespace boleia

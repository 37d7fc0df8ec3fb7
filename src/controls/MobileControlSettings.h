// MobileControlSettings: the driving settings panel — steering sensitivity, automatic or
// manual gearbox, suspension stiffness and the driver's hands, each kept in the store.
#pragma once

#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_settings.h"

namespace boleia {

class VehicleController;

class MobileControlSettings : public Behaviour {
public:
    float Sensitivity = 0.3f;  // steering sensitivity factor of the vehicle
    Ref<Slider> sldSensitivity;
    float SpringSuspension = 120000;  // N/m for every wheel; dampers get 0.08 of it
    Ref<Slider> sliderSpringSuspension;
    Ref<Toggle> autoToggle, manualToggle;
    Ref<GameObject> autoSelectorUI, manualSelectorUI;  // driving-screen gear controls
    Ref<Toggle> handsOn, handsOff;
    Ref<GameObject> hands;  // found in the vehicle at run time
    Ref<VehicleSceneManager> sceneManager;
    bool isSceneGame = true;  // false: the gearbox choice leaves the screen's selectors alone

    static constexpr float kSpringMin = 100000, kSpringMax = 200000;
    static constexpr float kLoadDelaySeconds = 0.05f;

    void SetSensitivity(float value);
    void SetSpring(float value);
    void OnAutoToggleChanged(bool on);
    void OnManualToggleChanged(bool on);
    void OnHandsOnChanged(bool on);
    void OnHandsOffChanged(bool on);
    void ApplyGearMode(bool automatic);
    void ApplySpringToVehicle(float value);
    void SetHands(bool on);
    void Load();  // what Start runs 0.05 s later

    void Awake() override;
    void Start() override;

    BOLEIA_FIELDS(MobileControlSettings, Sensitivity, sldSensitivity, SpringSuspension,
                  sliderSpringSuspension, autoToggle, manualToggle, autoSelectorUI,
                  manualSelectorUI, handsOn, handsOff, hands, sceneManager, isSceneGame)

private:
    VehicleController* Vehicle() const;
    void FindHands();
    template <class F>
    void BindToggle(Toggle* toggle, F handler);
    Routine LoadLater();
};

}  // namespace boleia

// ControllerSelector: the player's choice of touch buttons, steering wheel or tilt steering,
// remembered under "MobileControllerIndex". Also carries the driving package's demonstration
// operations, which the game itself does not use.
#pragma once

#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_settings.h"

namespace boleia {

class ControllerSelector : public Behaviour {
public:
    Ref<Toggle> toggleTouchScreen, toggleSteeringWheel, toggleGyro;
    static constexpr const char* KEY = "MobileControllerIndex";  // 1 touch, 2 wheel, 3 tilt

    void ChangeController(int index);            // apply, save and refresh the toggles
    void ApplyController(int index, bool save);  // any index but 1..3 is the touch screen
    static MobileController TypeFor(int index);

    // Demonstration operations of the driving package.
    void RestartScene();
    void Quit();

    void Awake() override;
    void Start() override;

    BOLEIA_FIELDS(ControllerSelector, toggleTouchScreen, toggleSteeringWheel, toggleGyro, KEY)

private:
    void Bind(Toggle* toggle, int number);
    void Refresh(int index);
};

}  // namespace boleia

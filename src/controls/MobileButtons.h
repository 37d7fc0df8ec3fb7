// MobileButtons: the on-screen driving controls gathered into the driving package's mobile
// inputs record every frame, the button layout for the chosen controller type, and the
// game's own controls (parking brake, engine brake, drive / neutral / reverse, horn, exit).
//
// Desktop keys (keyboardControls, on by default off phones) stand in for the buttons:
// W/Up throttle, S/Down brake, A/Left and D/Right steer, N boost, H horn, Space parking brake,
// B engine brake, F drive, X neutral, R reverse.
#pragma once

#include "platform/input/input.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_settings.h"
#include "platform/vehicle_controls/vehicle_controls.h"

namespace boleia {

class VehicleController;

class MobileButtons : public Behaviour {
public:
    Ref<HoldButton> gasButton, gradualGasButton, brakeButton, leftButton, rightButton,
        handbrakeButton, NOSButton, hornButton, NOSButtonSteeringWheel;
    Ref<Button> parkBrake, engineBrakeButton;  // toggles whose image colour shows the state
    Ref<GameObject> exitButton;                // shown only below kExitSpeedKmh
    Ref<Button> btnGiroflex;                   // the beacon's slot (bound by the lights)
    Ref<SteeringWheelControl> steeringWheel;
    Ref<JoystickControl> joystick;
    bool engineBrakeOn = false;
    bool ParkBrake = false;
    float hornInput = 0;
    Color activeColor = Color::Red(), inactiveColor = Color::White();    // parking brake
    Color activeColor1 = Color::Red(), inactiveColor1 = Color::White();  // engine brake
    bool useGradualThrottle = false;
    bool lastUseGradualThrottle = false;
    float throttleInput = 0, brakeInput = 0, leftInput = 0, rightInput = 0, steeringWheelInput = 0,
          boostInput = 1, gyroInput = 0, joystickInput = 0;
    bool canUseNos = false;
    Vector3 orgBrakeButtonPos{0};  // the brake button's home (anchored position)
    bool keyboardControls = !kMobileBuild;

    static constexpr float kExitSpeedKmh = 5;

    void ToggleParkBrake();
    void ToggleEngineBrake();
    void SyncEngineBrakeFromVehicle();
    void SetDrive();
    void SetNeutral();
    void SetReverse();
    void DisableButtons();
    void EnableButtons();
    // Places the horn button from the bottom-left corner (canvas units, y upwards).
    void ApplyHornRect(float x, float y, float w, float h);
    float GetInput(const HoldButton* button) const;  // 0 when missing or hidden
    // What the inputs record got from this behaviour this frame.
    const VehicleInputs& published() const { return published_; }
    // The driving package's class-wide inputs record, which the controller reads.
    static const VehicleInputs& mobileInputs() { return VehicleInputs::Mobile(); }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;  // nothing stays pressed in the record

    BOLEIA_FIELDS(MobileButtons, gasButton, gradualGasButton, brakeButton, leftButton, rightButton,
                  handbrakeButton, NOSButton, hornButton, NOSButtonSteeringWheel, parkBrake,
                  engineBrakeButton, exitButton, btnGiroflex, steeringWheel, joystick,
                  engineBrakeOn, ParkBrake, hornInput, activeColor, inactiveColor, activeColor1,
                  inactiveColor1, useGradualThrottle, lastUseGradualThrottle, throttleInput,
                  brakeInput, leftInput, rightInput, steeringWheelInput, boostInput, gyroInput,
                  joystickInput, canUseNos, orgBrakeButtonPos, mobileInputs(), keyboardControls)

private:
    VehicleController* Vehicle() const;
    void ReadKeys(Input* in);
    void ApplyLayout(MobileController type);
    void SwitchTiltOff();
    void RestoreBrakeButton();
    void Recolour(Button* button, bool on, Color onColor, Color offColor);
    float Key(Input* in, const char* a, const char* b = nullptr) const;
    VehicleInputs published_;
    // The brake's home anchoring: the left button may hang from another corner of the screen,
    // so taking its place takes its anchors too, and going home restores them.
    Vector2 orgBrakeAnchorMin_{0}, orgBrakeAnchorMax_{0}, orgBrakePivot_{0};
};

}  // namespace boleia

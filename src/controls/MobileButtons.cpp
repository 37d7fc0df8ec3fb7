// MobileButtons: reads the on-screen buttons (and desktop keys) into the mobile inputs record.
#include "controls/MobileButtons.h"

#include <algorithm>
#include <memory>

#include "platform/vehicle/vehicle_controller.h"

namespace boleia {
namespace {

// Hands the last frame's record to the vehicle after the controls hub wrote its own clamped
// sums at the start of the frame, so the record is this behaviour's whatever order the
// vehicle and the buttons update in.
class MobileInputsPublisher : public WorldSystem {
public:
    Ref<MobileButtons> source;
    void BeginFrame(World&) override {
        // A missing or disabled source leaves the record as the hub wrote it.
        if (MobileButtons* b = source.get(); b && b->isActiveAndEnabled())
            VehicleInputs::Mobile() = b->published();
    }
};

bool Shown(const Object* o, const GameObject& g) {
    return o && g.activeInHierarchy();
}

template <class T>
void Show(const Ref<T>& ref, bool shown) {
    // SetActive is called only on a real change, since the layout code asks for the same state
    // every frame.
    if (T* t = ref.get(); t && t->gameObject().activeSelf() != shown)
        t->gameObject().SetActive(shown);
}

template <class T>
bool IsShown(const Ref<T>& ref) {
    T* t = ref.get();
    // Looks at the object's own flag, not its parents', so hiding a whole panel does not make
    // ApplyLayout think the controller type has changed.
    return t && t->gameObject().activeSelf();
}

}  // namespace

VehicleController* MobileButtons::Vehicle() const {
    return VehicleSceneManager::ActivePlayerVehicle(world());
}

float MobileButtons::GetInput(const HoldButton* button) const {
    // Tests the whole hierarchy, so a button under a hidden panel reads 0 even if its own flag is
    // on.
    if (!button || !Shown(button, button->gameObject())) return 0;
    return button->value;
}

void MobileButtons::Awake() {
    VehicleControlsHub::Of(world());  // exists first, so the publisher runs after it
    // One publisher serves the world; the MobileButtons that wakes last becomes its source.
    auto* publisher = world().GetSystem<MobileInputsPublisher>();
    if (!publisher) publisher = world().AddSystem(std::make_unique<MobileInputsPublisher>());
    publisher->source = this;
}

void MobileButtons::Start() {
    if (HoldButton* b = brakeButton.get())
        if (auto* rt = b->GetComponent<RectTransform>()) {
            // The home has to be captured before the tilt layout moves the brake button, because
            // RestoreBrakeButton has no other copy of it.
            orgBrakeButtonPos = Vector3(rt->anchoredPosition, 0);
            orgBrakeAnchorMin_ = rt->anchorMin;
            orgBrakeAnchorMax_ = rt->anchorMax;
            orgBrakePivot_ = rt->pivot;
        }
    // This flips the flag as well as colouring the button: with the default false, driving starts
    // with the parking brake on.
    ToggleParkBrake();
    // The engine brake goes the other way from the parking brake: the vehicle's current state is
    // taken over, not changed.
    SyncEngineBrakeFromVehicle();
}

void MobileButtons::Recolour(Button* button, bool on, Color onColor, Color offColor) {
    if (!button) return;
    if (auto* image = button->GetComponent<Image>()) image->color = on ? onColor : offColor;
}

void MobileButtons::ToggleParkBrake() {
    ParkBrake = !ParkBrake;
    Recolour(parkBrake.get(), ParkBrake, activeColor, inactiveColor);
}

void MobileButtons::ToggleEngineBrake() {
    engineBrakeOn = !engineBrakeOn;
    // Without a vehicle the flag and colour still change; a later SyncEngineBrakeFromVehicle
    // overwrites them with the vehicle's own state.
    if (VehicleController* v = Vehicle()) v->useEngineBrake = engineBrakeOn;
    Recolour(engineBrakeButton.get(), engineBrakeOn, activeColor1, inactiveColor1);
}

void MobileButtons::SyncEngineBrakeFromVehicle() {
    VehicleController* v = Vehicle();
    if (!v) return;
    engineBrakeOn = v->useEngineBrake;
    Recolour(engineBrakeButton.get(), engineBrakeOn, activeColor1, inactiveColor1);
}

void MobileButtons::SetDrive() {
    if (VehicleController* v = Vehicle()) {
        // Neutral is a separate flag from the gear, so it is cleared here before the change to
        // direction 1 begins. SetReverse does the same with -1, while SetNeutral only raises the
        // flag and starts no gear change.
        v->NGear = false;
        v->semiAutomaticGear = true;
        v->StartChangeGear(1);
    }
}

void MobileButtons::SetNeutral() {
    if (VehicleController* v = Vehicle()) {
        v->semiAutomaticGear = true;
        v->NGear = true;
    }
}

void MobileButtons::SetReverse() {
    if (VehicleController* v = Vehicle()) {
        v->NGear = false;
        v->semiAutomaticGear = true;
        v->StartChangeGear(-1);
    }
}

void MobileButtons::DisableButtons() {
    for (auto* b : {&gasButton, &gradualGasButton, &leftButton, &rightButton, &brakeButton,
                    &handbrakeButton, &NOSButton, &NOSButtonSteeringWheel})
        Show(*b, false);
    Show(steeringWheel, false);
    Show(joystick, false);
}

void MobileButtons::EnableButtons() {
    for (auto* b : {&leftButton, &rightButton, &brakeButton, &handbrakeButton, &NOSButton,
                    &NOSButtonSteeringWheel})
        Show(*b, true);
    Show(gasButton, !useGradualThrottle);
    Show(gradualGasButton, useGradualThrottle);
    // Wheel and joystick are both shown here; the next Update's ApplyLayout hides whichever the
    // chosen controller type does not use.
    Show(steeringWheel, true);
    Show(joystick, true);
}

void MobileButtons::ApplyHornRect(float x, float y, float w, float h) {
    HoldButton* horn = hornButton.get();
    RectTransform* rt = horn ? horn->GetComponent<RectTransform>() : nullptr;
    if (!rt) return;
    rt->anchorMin = rt->anchorMax = {0, 1};  // bottom-left (canvas y grows downwards)
    rt->pivot = {0.5f, 0.5f};
    // The pivot is the centre, so x and y place the middle of the button: x 100, y 80 becomes
    // (100, -80), which is 100 units from the left edge and 80 above the bottom.
    rt->anchoredPosition = {x, -y};
    rt->sizeDelta = {w, h};
}

void MobileButtons::SwitchTiltOff() {
    // gyroUsed is shared class-wide and marks whether the accelerometer was switched on, so the
    // sensor is only touched on the change although this runs every frame.
    if (VehicleInputManager::gyroUsed) {
        VehicleInputManager::gyroUsed = false;
        if (Input* in = Input::Get()) in->SetAccelerometerEnabled(false);
    }
    // Cleared every time, or the last tilt would keep adding to the steering sum after leaving
    // tilt control.
    gyroInput = 0;
}

void MobileButtons::RestoreBrakeButton() {
    HoldButton* b = brakeButton.get();
    RectTransform* rt = b ? b->GetComponent<RectTransform>() : nullptr;
    // A zero position means no home was captured, and then the button stays where it is.
    if (rt && orgBrakeButtonPos != Vector3(0)) {
        rt->anchoredPosition = Vector2(orgBrakeButtonPos);
        rt->anchorMin = orgBrakeAnchorMin_;
        rt->anchorMax = orgBrakeAnchorMax_;
        rt->pivot = orgBrakePivot_;
    }
}

// Runs on every Update, so each case must be harmless to repeat. The brake button is sent home
// only when the case's own control (left button, wheel or joystick) is found hidden, which marks
// the switch to that type.
void MobileButtons::ApplyLayout(MobileController type) {
    switch (type) {
        case MobileController::TouchScreen:
            SwitchTiltOff();
            Show(steeringWheel, false);
            Show(NOSButton, canUseNos);
            Show(joystick, false);
            if (leftButton && !IsShown(leftButton)) {
                RestoreBrakeButton();
                Show(leftButton, true);
            }
            Show(rightButton, true);
            break;
        case MobileController::Gyro: {
            Input* in = Input::Get();
            if (!VehicleInputManager::gyroUsed) {
                VehicleInputManager::gyroUsed = true;
                if (in) in->SetAccelerometerEnabled(true);
            }
            if (in && in->accelerometerAvailable()) {
                float tilt = in->acceleration().x * VehicleSettings::Get().gyroSensitivity;
                // Moves a fraction of the way to the target each frame to smooth out shaking. At
                // 60 frames a second the fraction is 5/60, about 0.083, so a tilt of 0.6 takes the
                // input from 0 to 0.05 in the first frame. The clamp stops it overshooting when a
                // frame lasts longer than 0.2 seconds.
                gyroInput += (tilt - gyroInput) * std::clamp(5 * time().deltaTime, 0.f, 1.f);
            } else {
                gyroInput = 0;
            }
            HoldButton* brake = brakeButton.get();
            HoldButton* left = leftButton.get();
            auto* brakeRt = brake ? brake->GetComponent<RectTransform>() : nullptr;
            auto* leftRt = left ? left->GetComponent<RectTransform>() : nullptr;
            if (brakeRt && leftRt) {
                // The left button is hidden in this layout and the brake takes its place. Anchors
                // and pivot are copied along with the position, which means nothing without them.
                brakeRt->anchorMin = leftRt->anchorMin;
                brakeRt->anchorMax = leftRt->anchorMax;
                brakeRt->pivot = leftRt->pivot;
                brakeRt->anchoredPosition = leftRt->anchoredPosition;
            }
            Show(steeringWheel, false);
            Show(NOSButton, canUseNos);
            Show(joystick, false);
            Show(leftButton, false);
            Show(rightButton, false);
            break;
        }
        case MobileController::SteeringWheel:
            SwitchTiltOff();
            if (steeringWheel && !IsShown(steeringWheel)) {
                Show(steeringWheel, true);
                RestoreBrakeButton();
            }
            Show(NOSButton, false);
            Show(NOSButtonSteeringWheel, canUseNos);
            Show(joystick, false);
            Show(leftButton, false);
            Show(rightButton, false);
            break;
        case MobileController::Joystick:
            SwitchTiltOff();
            Show(steeringWheel, false);
            Show(NOSButton, canUseNos);
            if (joystick && !IsShown(joystick)) {
                Show(joystick, true);
                RestoreBrakeButton();
            }
            Show(leftButton, false);
            Show(rightButton, false);
            break;
    }
}

float MobileButtons::Key(Input* in, const char* a, const char* b) const {
    return (in->GetKey(a) || (b && in->GetKey(b))) ? 1.f : 0.f;
}

void MobileButtons::ReadKeys(Input* in) {
    // Toggles and gear keys react to the press only, so holding Space does not flip the parking
    // brake every frame.
    if (in->GetKeyDown("Space")) ToggleParkBrake();
    if (in->GetKeyDown("B")) ToggleEngineBrake();
    if (in->GetKeyDown("F")) SetDrive();
    if (in->GetKeyDown("X")) SetNeutral();
    if (in->GetKeyDown("R")) SetReverse();
    // The larger value wins: a held key gives the full 1 and a released key leaves the button's
    // reading alone.
    throttleInput = std::max(throttleInput, Key(in, "W", "Up"));
    brakeInput = std::max(brakeInput, Key(in, "S", "Down"));
    leftInput = std::max(leftInput, Key(in, "A", "Left"));
    rightInput = std::max(rightInput, Key(in, "D", "Right"));
    boostInput = std::clamp(boostInput + Key(in, "N"), 0.f, 1.f);
    hornInput = std::max(hornInput, Key(in, "H"));
}

void MobileButtons::OnDisable() {
    // Both copies are cleared, because published() would otherwise still report the last pressed
    // values.
    published_ = {};
    VehicleInputs::Mobile() = {};
}

void MobileButtons::Update() {
    VehicleController* vehicle = Vehicle();
    VehicleInputs& record = VehicleInputs::Mobile();
    // Uses the value left by the previous Update, which includes the H key; hornInput is read
    // afresh from the button further down, before the keys are added.
    if (vehicle) vehicle->horn = hornInput > 0.5f;
    if (GameObject* exit = exitButton.get()) {
        bool shown = vehicle && vehicle->speed < kExitSpeedKmh;
        if (exit->activeSelf() != shown) exit->SetActive(shown);
    }
    hornInput = GetInput(hornButton.get());
    // Taken before the keys are read, so a Space press reaches the record on the next Update.
    record.handbrakeInput = ParkBrake ? 1.f : 0.f;
    VehicleSettings::Get().mobileControllerEnabled = true;
    // Comes before the readings below, so a button hidden by the layout already counts as 0 in
    // this frame.
    ApplyLayout(VehicleSettings::Get().mobileController);

    throttleInput = GetInput(useGradualThrottle ? gradualGasButton.get() : gasButton.get());
    brakeInput = GetInput(brakeButton.get());
    leftInput = GetInput(leftButton.get());
    rightInput = GetInput(rightButton.get());
    boostInput =
        std::clamp(GetInput(NOSButton.get()) + GetInput(NOSButtonSteeringWheel.get()), 0.f, 1.f);
    hornInput = GetInput(hornButton.get());
    Input* in = Input::Get();
    if (keyboardControls && in) ReadKeys(in);
    // Boost also presses the throttle: throttle 0.3 with boost 1 gives 1.3, clamped to 1. It must
    // follow ReadKeys to include the N key.
    throttleInput = std::clamp(throttleInput + boostInput, 0.f, 1.f);

    SteeringWheelControl* wheel = steeringWheel.get();
    steeringWheelInput = wheel && wheel->gameObject().activeInHierarchy() ? wheel->steer() : 0;
    JoystickControl* stick = joystick.get();
    joystickInput = stick && stick->gameObject().activeInHierarchy() ? stick->axis.x : 0;

    // The pedals are swapped only when the setting changes, so visibility set elsewhere is kept in
    // between.
    if (useGradualThrottle != lastUseGradualThrottle) {
        Show(gasButton, !useGradualThrottle);
        Show(gradualGasButton, useGradualThrottle);
    }
    lastUseGradualThrottle = useGradualThrottle;

    // Read by ApplyLayout on the next Update, so boost buttons follow a vehicle change one frame
    // later.
    canUseNos = vehicle && vehicle->useNOS;
    record.throttleInput = throttleInput;
    record.brakeInput = brakeInput;
    // Left and right held together cancel out. A hidden wheel or joystick gives 0 and tilt is 0
    // outside its layout, so the terms can simply be added.
    record.steerInput = rightInput - leftInput + steeringWheelInput + gyroInput + joystickInput;
    record.boostInput = boostInput;
    // Copied last, once every field is set, because the publisher puts this copy back at the start
    // of the next frame.
    published_ = record;
}

}  // namespace boleia

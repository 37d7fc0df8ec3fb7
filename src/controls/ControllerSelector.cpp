// ControllerSelector: applies and remembers the mobile controller type.
#include "controls/ControllerSelector.h"

#include "core/Prefs.h"

namespace boleia {

// Turns a stored index from 1 to 3 into the vehicle settings' controller type and keeps three
// toggles in step with it. Awake applies the stored index without writing it back; Start then
// binds the toggles and shows the choice. A toggle switched on goes through ChangeController,
// which applies, stores and redraws.
MobileController ControllerSelector::TypeFor(int index) {
    switch (index) {
        case 2:
            return MobileController::SteeringWheel;
        case 3:
            return MobileController::Gyro;
        default:
            return MobileController::TouchScreen;
    }
}

void ControllerSelector::ApplyController(int index, bool save) {
    // Corrected before the store is written, so ChangeController(7) applies touch and stores 1.
    if (index < 1 || index > 3) index = 1;
    VehicleSettings::SetMobileController(TypeFor(index));
    if (save) Prefs().SetInt(KEY, index);
}

void ControllerSelector::ChangeController(int index) {
    ApplyController(index, true);
    // Reads the index back from the store, so the toggles show the corrected value and not the
    // argument.
    Refresh(Prefs().GetInt(KEY, 1));
}

void ControllerSelector::Awake() {
    ApplyController(Prefs().GetInt(KEY, 1), false);
}

void ControllerSelector::Refresh(int index) {
    // Set silently, because a notification would run the handler from Bind and re-enter
    // ChangeController.
    if (Toggle* t = toggleTouchScreen.get()) t->SetIsOnWithoutNotify(index == 1);
    if (Toggle* t = toggleSteeringWheel.get()) t->SetIsOnWithoutNotify(index == 2);
    if (Toggle* t = toggleGyro.get()) t->SetIsOnWithoutNotify(index == 3);
}

void ControllerSelector::Bind(Toggle* toggle, int number) {
    if (!toggle) return;
    toggle->onValueChanged.Clear();
    Ref<Toggle> self = toggle;
    Ref<ControllerSelector> owner = this;
    toggle->onValueChanged.Subscribe(this, [owner, self, number](bool on) {
        if (!on) {
            // One choice is always on: switching the current one off is undone.
            if (Toggle* t = self.get()) t->SetIsOnWithoutNotify(true);
            return;
        }
        if (ControllerSelector* c = owner.get()) c->ChangeController(number);
    });
}

void ControllerSelector::Start() {
    Bind(toggleTouchScreen.get(), 1);
    Bind(toggleSteeringWheel.get(), 2);
    Bind(toggleGyro.get(), 3);
    Refresh(Prefs().GetInt(KEY, 1));
}

void ControllerSelector::RestartScene() {
    world().LoadScene(world().activeScene().name);
}

void ControllerSelector::Quit() {
    world().RequestQuit();
}

}  // namespace boleia

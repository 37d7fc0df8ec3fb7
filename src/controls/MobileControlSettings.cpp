// MobileControlSettings: loads, applies and stores the driving settings.
#include "controls/MobileControlSettings.h"

#include "core/Prefs.h"
#include "platform/physics/wheel_collider.h"
#include "platform/vehicle/vehicle_controller.h"

namespace boleia {

// Loads the stored driving choices shortly after the scene starts, puts them on the panel's
// controls and on the player's vehicle, and subscribes to the controls so that later changes are
// stored and applied at once. Loading sets the controls silently, so it does not run the handlers.
// The vehicle is looked up on each use and may be null; a changed choice is then still stored,
// only not applied.
VehicleController* MobileControlSettings::Vehicle() const {
    if (VehicleSceneManager* m = sceneManager.get()) return m->activePlayerVehicle.get();
    return VehicleSceneManager::ActivePlayerVehicle(world());
}

void MobileControlSettings::Awake() {
    sceneManager = &VehicleSceneManager::Of(world());
}

void MobileControlSettings::Start() {
    StartRoutine(LoadLater());
}

Routine MobileControlSettings::LoadLater() {
    // Until this delay has passed the controls are not bound and the vehicle keeps its own
    // settings.
    co_await WaitSeconds{kLoadDelaySeconds};
    Load();
}

// The handler is a member function pointer, called through a Ref that is checked on every event,
// so nothing runs once the settings object is gone.
template <class F>
void MobileControlSettings::BindToggle(Toggle* toggle, F handler) {
    if (!toggle) return;
    Ref<MobileControlSettings> self = this;
    toggle->onValueChanged.Subscribe(this, [self, handler](bool on) {
        if (MobileControlSettings* s = self.get()) (s->*handler)(on);
    });
}

void MobileControlSettings::Load() {
    Store& prefs = Prefs();
    // The field's current value is the fallback, so a value set in the scene holds until the
    // player changes it.
    Sensitivity = prefs.GetFloat("Sensitivity", Sensitivity);
    VehicleController* vehicle = Vehicle();
    if (vehicle) {
        // Driving starts in first gear and out of neutral, before ApplyGearMode below makes its
        // shift.
        vehicle->NGear = false;
        vehicle->currentGear = 1;
    }
    if (Slider* s = sldSensitivity.get()) {
        s->SetValueWithoutNotify(Sensitivity);
        Ref<MobileControlSettings> self = this;
        s->onValueChanged.Subscribe(this, [self](float v) {
            if (MobileControlSettings* m = self.get()) m->SetSensitivity(v);
        });
    }
    if (vehicle) vehicle->steeringSensitivity = Sensitivity;

    int gear = prefs.GetInt("AutomaticGear", 1);
    // Automatic is the default, and any stored number but 1 means manual, so exactly one of the
    // pair is lit.
    if (Toggle* t = autoToggle.get()) t->SetIsOnWithoutNotify(gear == 1);
    if (Toggle* t = manualToggle.get()) t->SetIsOnWithoutNotify(gear != 1);
    BindToggle(autoToggle.get(), &MobileControlSettings::OnAutoToggleChanged);
    BindToggle(manualToggle.get(), &MobileControlSettings::OnManualToggleChanged);
    ApplyGearMode(gear == 1);

    SpringSuspension = prefs.GetFloat("Vexo_Spring", SpringSuspension);
    if (Slider* s = sliderSpringSuspension.get()) {
        // The range is set before the value, so the handle is placed on the kSpringMin to
        // kSpringMax scale.
        s->minValue = kSpringMin;
        s->maxValue = kSpringMax;
        s->SetValueWithoutNotify(SpringSuspension);
        Ref<MobileControlSettings> self = this;
        s->onValueChanged.Subscribe(this, [self](float v) {
            if (MobileControlSettings* m = self.get()) m->SetSpring(v);
        });
    }
    ApplySpringToVehicle(SpringSuspension);

    int shown = prefs.GetInt("DriverHandsOn", 1);
    if (Toggle* t = handsOn.get()) t->SetIsOnWithoutNotify(shown == 1);
    if (Toggle* t = handsOff.get()) t->SetIsOnWithoutNotify(shown != 1);
    BindToggle(handsOn.get(), &MobileControlSettings::OnHandsOnChanged);
    BindToggle(handsOff.get(), &MobileControlSettings::OnHandsOffChanged);
    FindHands();
    SetHands(shown == 1);
}

void MobileControlSettings::SetSensitivity(float value) {
    Sensitivity = value;
    Prefs().SetFloat("Sensitivity", value);
    if (VehicleController* v = Vehicle()) v->steeringSensitivity = value;
}

// Each pair acts as one choice: the one that is on cannot be switched off by itself.
void MobileControlSettings::OnAutoToggleChanged(bool on) {
    if (!on) {
        if (Toggle* t = autoToggle.get()) t->SetIsOnWithoutNotify(true);
        return;
    }
    // Silent on purpose: a notification would run OnManualToggleChanged(false), which switches
    // manual back on and leaves both lit. The other three handlers follow the same pattern.
    if (Toggle* t = manualToggle.get()) t->SetIsOnWithoutNotify(false);
    Prefs().SetInt("AutomaticGear", 1);
    ApplyGearMode(true);
}

void MobileControlSettings::OnManualToggleChanged(bool on) {
    if (!on) {
        if (Toggle* t = manualToggle.get()) t->SetIsOnWithoutNotify(true);
        return;
    }
    if (Toggle* t = autoToggle.get()) t->SetIsOnWithoutNotify(false);
    Prefs().SetInt("AutomaticGear", 0);
    ApplyGearMode(false);
}

void MobileControlSettings::OnHandsOnChanged(bool on) {
    if (!on) {
        if (Toggle* t = handsOn.get()) t->SetIsOnWithoutNotify(true);
        return;
    }
    if (Toggle* t = handsOff.get()) t->SetIsOnWithoutNotify(false);
    Prefs().SetInt("DriverHandsOn", 1);
    SetHands(true);
}

void MobileControlSettings::OnHandsOffChanged(bool on) {
    if (!on) {
        if (Toggle* t = handsOff.get()) t->SetIsOnWithoutNotify(true);
        return;
    }
    if (Toggle* t = handsOn.get()) t->SetIsOnWithoutNotify(false);
    Prefs().SetInt("DriverHandsOn", 0);
    SetHands(false);
}

void MobileControlSettings::ApplyGearMode(bool automatic) {
    VehicleController* v = Vehicle();
    // Without a vehicle the selector panels are left as they are too.
    if (!v) return;
    // Set first, so the shift below already runs in the new mode.
    v->automaticGear = automatic;
    v->GearShiftUp();
    if (isSceneGame) {
        if (GameObject* o = autoSelectorUI.get()) o->SetActive(automatic);
        if (GameObject* o = manualSelectorUI.get()) o->SetActive(!automatic);
    }
}

void MobileControlSettings::SetSpring(float value) {
    SpringSuspension = value;
    Prefs().SetFloat("Vexo_Spring", value);
    ApplySpringToVehicle(value);
}

void MobileControlSettings::ApplySpringToVehicle(float value) {
    VehicleController* v = Vehicle();
    if (!v) return;
    std::vector<WheelCollider*> wheels = v->AllWheelColliders();  // missing ones skipped
    // A vehicle with an empty wheel list is searched for colliders among its children instead.
    if (v->wheels.empty()) wheels = v->gameObject().GetComponentsInChildren<WheelCollider>(true);
    for (WheelCollider* w : wheels) {
        w->suspensionSpring.spring = value;
        // The damper stays at 8% of the spring, so both change together: a spring of 40000 gets a
        // damper of 3200.
        w->suspensionSpring.damper = 0.08f * value;
    }
}

void MobileControlSettings::FindHands() {
    // The first object found is kept for good, which saves searching the hierarchy on every
    // change.
    if (hands) return;
    VehicleController* v = Vehicle();
    if (!v) return;
    Transform* found = v->transform().FindDescendant("Hands");
    if (!found) return;
    // Prefers the first child of "Hands", so that node itself stays active and only the child is
    // switched; a childless node is switched itself.
    hands = found->childCount() > 0 ? &found->GetChild(0)->gameObject() : &found->gameObject();
}

void MobileControlSettings::SetHands(bool on) {
    // Searches again if Load found nothing, for example because there was no vehicle yet.
    FindHands();
    if (GameObject* h = hands.get()) h->SetActive(on);
}

}  // namespace boleia

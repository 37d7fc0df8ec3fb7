// TrafficManager: traffic on or off from a pair of toggles, remembered in the store.
#include "road/TrafficManager.h"

#include "core/Prefs.h"

namespace boleia {

// Keeps one choice, trafficEnabled, in step with the spawner, the two toggles and the stored
// preference. Start loads and applies it before subscribing, so its first toggle writes reach no
// handler of this object. Later changes go through SetTraffic, while ForceToggleState raises
// updatingToggles so that the handlers ignore its own writes.
void TrafficManager::Start() {
    trafficEnabled = Prefs().GetInt(TRAFFIC_KEY, 1) == 1;
    ApplyTrafficState(trafficEnabled);
    ForceToggleState();
    if (Toggle* on = toggleOn.get())
        on->onValueChanged.Subscribe(this, [this](bool isOn) { OnToggleOnChanged(isOn); });
    if (Toggle* off = toggleOff.get())
        off->onValueChanged.Subscribe(this, [this](bool isOn) { OnToggleOffChanged(isOn); });
}

void TrafficManager::OnDestroy() {
    // The handlers capture a bare this, so a toggle that outlives the manager must not keep them.
    if (Toggle* on = toggleOn.get()) on->onValueChanged.UnsubscribeAll(this);
    if (Toggle* off = toggleOff.get()) off->onValueChanged.UnsubscribeAll(this);
}

void TrafficManager::ApplyTrafficState(bool enabled) {
    if (TrafficSpawner* spawner = trafficSpawner.get())
        spawner->SetVehicleCount(enabled ? trafficOnAmount : 0);
}

void TrafficManager::ForceToggleState() {
    updatingToggles = true;
    if (Toggle* on = toggleOn.get()) on->SetIsOn(trafficEnabled);
    if (Toggle* off = toggleOff.get()) off->SetIsOn(!trafficEnabled);
    updatingToggles = false;
}

void TrafficManager::OnToggleOnChanged(bool isOn) {
    if (updatingToggles) return;
    // Clearing the toggle of the active choice arrives with trafficEnabled still true, and both
    // toggles are set back.
    if (isOn)
        SetTraffic(true);
    else if (trafficEnabled)
        ForceToggleState();  // the active choice cannot be cleared
}

void TrafficManager::OnToggleOffChanged(bool isOn) {
    if (updatingToggles) return;
    if (isOn)
        SetTraffic(false);
    else if (!trafficEnabled)
        ForceToggleState();
}

void TrafficManager::SetTraffic(bool enabled) {
    trafficEnabled = enabled;
    ApplyTrafficState(enabled);
    ForceToggleState();
    Prefs().SetInt(TRAFFIC_KEY, enabled ? 1 : 0);
    Prefs().Save();
}

}  // namespace boleia

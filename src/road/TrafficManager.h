// TrafficManager: the traffic on/off choice. A pair of toggles chooses between traffic on
// (`trafficOnAmount` vehicles around the player) and off (none); the choice is kept in the
// store under "TrafficEnabled" (1 on, 0 off; on when never chosen). A choice cannot be
// cleared, only replaced by the other one.
#pragma once

#include <string_view>

#include "platform/core/world.h"
#include "platform/traffic/traffic.h"
#include "platform/ui/ui.h"

namespace boleia {

class TrafficManager : public Behaviour {
public:
    static constexpr std::string_view TRAFFIC_KEY = "TrafficEnabled";

    Ref<TrafficSpawner> trafficSpawner;  // optional: without one the choice is only kept
    int trafficOnAmount = 10;
    Ref<Toggle> toggleOn, toggleOff;  // each optional
    bool trafficEnabled = true;       // read from the store when it first runs
    bool updatingToggles = false;

    void SetTraffic(bool enabled);
    void ApplyTrafficState(bool enabled);
    void ForceToggleState();
    void UpdateUI() { ForceToggleState(); }
    void OnToggleOnChanged(bool isOn);
    void OnToggleOffChanged(bool isOn);

    void Start() override;
    void OnDestroy() override;
    bool WantsFrameHooks() const override { return true; }

    BOLEIA_FIELDS(TrafficManager, trafficSpawner, trafficOnAmount, toggleOn, toggleOff,
                  trafficEnabled, updatingToggles, TRAFFIC_KEY)
};

}  // namespace boleia

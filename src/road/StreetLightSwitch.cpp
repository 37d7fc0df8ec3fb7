// StreetLightSwitch: street lamps lit from dusk to dawn.
#include "road/StreetLightSwitch.h"

namespace boleia {

void StreetLightSwitch::SetLit(bool on) {
    lit = on;
    for (Ref<Light>& l : lamps)
        if (Light* light = l.get(); light && light->enabled() != on) light->SetEnabled(on);
    if (glow) {
        if (on)
            glow->EnableKeyword("_EMISSION");
        else
            glow->DisableKeyword("_EMISSION");
    }
}

void StreetLightSwitch::Update() {
    const double now = time().time;
    if (now < nextCheck_) return;
    nextCheck_ = now + 1;
    if (!calendar) calendar = FindObjectOfType<SkyCalendar>();  // scans every object, once a second
    SkyCalendar* cal = calendar.get();
    if (!cal) return;
    const bool night = cal->sunElevationDeg < onBelowSunDeg;
    if (night != lit) SetLit(night);
}

}  // namespace boleia

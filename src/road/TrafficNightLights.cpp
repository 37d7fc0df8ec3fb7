// TrafficNightLights: the traffic's lamps follow the hour.
#include "road/TrafficNightLights.h"

namespace boleia {

void TrafficNightLights::Update() {
    const double now = time().time;
    if (now < nextCheck_) return;
    nextCheck_ = now + 1;
    if (!calendar) calendar = FindObjectOfType<SkyCalendar>();  // scans every object, once a second
    SkyCalendar* cal = calendar.get();
    TrafficSpawner* s = spawner.get();
    if (!cal || !s) return;
    const bool night = cal->sunElevationDeg < onBelowSunDeg;
    if (night != s->headlights) s->SetHeadlights(night);
}

}  // namespace boleia

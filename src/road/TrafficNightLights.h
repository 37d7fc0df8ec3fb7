// TrafficNightLights: lights the traffic's lamps from dusk to dawn. Checks the sky calendar
// about once a second, as the street lights do, and switches the spawner's headlights when
// the sun crosses `onBelowSunDeg`.
#pragma once

#include "platform/core/world.h"
#include "platform/sky/sky.h"
#include "platform/traffic/traffic.h"

namespace boleia {

class TrafficNightLights : public Behaviour {
public:
    Ref<TrafficSpawner> spawner;
    Ref<SkyCalendar> calendar;  // empty: the first calendar in the world
    float onBelowSunDeg = 3;

    void Update() override;

    BOLEIA_FIELDS(TrafficNightLights, spawner, calendar, onBelowSunDeg)

private:
    double nextCheck_ = 0;
};

}  // namespace boleia

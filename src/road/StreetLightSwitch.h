// StreetLightSwitch: turns the street lights on at dusk and off at dawn. Holds the lamps' light
// components and their shared glowing material; checks the sky calendar about once a second
// and switches everything when the sun crosses `onBelowSunDeg`.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/world.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/sky/sky.h"

namespace boleia {

class StreetLightSwitch : public Behaviour {
public:
    Ref<SkyCalendar> calendar;  // empty: the first calendar in the world (looked up once a second)
    std::vector<Ref<Light>> lamps;
    std::shared_ptr<Material> glow;  // the lamp heads' material: its emission is switched
    float onBelowSunDeg = 3;         // lit while the sun is lower than this
    bool lit = false;

    // Lights or darkens every lamp now.
    void SetLit(bool on);

    void Start() override { SetLit(lit); }
    void Update() override;

    BOLEIA_FIELDS(StreetLightSwitch, calendar, onBelowSunDeg, lit)

private:
    double nextCheck_ = 0;
};

}  // namespace boleia

// SkyLighting: puts the sky calendar's time of day on screen. Each frame (LateUpdate, after
// the calendar's Update) it points the sun light, sets its colour and strength, paints the
// main camera's sky (and the solid background colour for cameras that clear to it) and sets
// the renderer's ambient light, so that at night only headlights and lamps light the road.
#pragma once

#include <cstdint>

#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/sky/sky.h"

namespace boleia {

class SkyLighting : public Behaviour {
public:
    Ref<SkyCalendar> calendar;  // empty: the first calendar in the world
    Ref<Light> sun;             // the directional light it drives
    Ref<Camera> mainCamera;     // empty: found among the cameras tagged "MainCamera"
    // Calendar ambient (0.35 at noon, 0.03 at midnight) times this gives the renderer's
    // ambient; 2.6 keeps noon close to the renderer's default look.
    float ambientScale = 2.6f;
    // Starlight and the glow of far towns: the least ambient there is, so that at midnight
    // the road, its markings and the trees still read a few metres ahead without headlights.
    // The ambient never falls below the starlight colour x this.
    float nightAmbientFloor = 0.16f;
    float nightExposure = 2;          // the renderer's exposure at night; 1 once the sun is up
    float sunShadowStrength = 0.85f;  // by day; shadows fade out with the light at night

    // Applies the calendar's current sky now (LateUpdate calls it every frame).
    void Apply();

    void LateUpdate() override { Apply(); }

    BOLEIA_FIELDS(SkyLighting, calendar, sun, mainCamera, ambientScale, nightAmbientFloor,
                  nightExposure, sunShadowStrength)

private:
    static constexpr int64_t kLookupIntervalFrames = 30;
    int64_t nextCalendarLookup_ = 0;
    int64_t nextCameraLookup_ = 0;
};

}  // namespace boleia

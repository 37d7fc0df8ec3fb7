// Light: the sun (directional), lamps with a cone (spot: headlights) and bulbs (point). The
// renderer lights with every enabled light on an active object, nearest first; only the
// brightest directional light with shadows casts them (a directional shadow map).
#pragma once

#include "platform/core/object.h"

namespace boleia {

// Scripts and dumps read and set these as their numbers.
enum class LightType { Spot = 0, Directional = 1, Point = 2 };
enum class LightShadows { None = 0, Hard = 1, Soft = 2 };

class Light : public Component {
public:
    LightType type = LightType::Point;
    Color color = Color::White();
    float intensity = 1;   // multiplier of colour; a sun is about 1, headlights 2..4
    float range = 10;      // metres; spot and point light fade to nothing there
    float spotAngle = 30;  // degrees, full cone angle of a spot light
    LightShadows shadows = LightShadows::None;  // directional lights only
    float shadowStrength = 1;                   // 0..1: how dark the shadow is

    bool WantsFrameHooks() const override { return false; }
    BOLEIA_FIELDS(Light, type, color, intensity, range, spotAngle, shadows, shadowStrength)
};

}  // namespace boleia

// Render settings of a world: what the settings panel changes and the renderer reads each
// frame. One RenderSettings per world (the role of the render pipeline asset, the quality
// presets and the application's frame-rate target).
#pragma once

#include "platform/core/world.h"

namespace boleia {

// The render pipeline asset: the internal resolution and the sun's shadow reach.
struct RenderPipelineAsset {
    float renderScale = 1;       // 0.1..2: the 3D view is drawn at this fraction, then upscaled
    float shadowDistance = 100;  // metres from the camera; 0 turns directional shadows off
    BOLEIA_RECORD(renderScale, shadowDistance)
};

// The sky behind everything and the light that fills the shadows. The defaults are a clear
// day; a sky behaviour drives them with the time of day.
struct RenderEnvironment {
    Color skyZenith{0.20f, 0.42f, 0.78f};  // the Skybox clear: straight up
    Color skyHorizon{0.72f, 0.80f, 0.90f};
    Color skyGround{0.30f, 0.29f, 0.27f};  // below the horizon
    // true: the ambient colours are scaled by the sun's intensity (0.3 with no sun at all);
    // false: they are used as given, times ambientIntensity (a sky that knows the night).
    bool ambientFollowsSun = true;
    Color ambientSky{0.52f, 0.57f, 0.66f};     // light from above
    Color ambientGround{0.28f, 0.26f, 0.24f};  // light bounced from below
    float ambientIntensity = 1;
    // Multiplies every lit surface, lamps included: the eye's adaptation. 1 by day; a sky
    // raises it at night so that moonlit roads read (the sky itself is not scaled).
    float exposure = 1;
};

class RenderSettings : public WorldSystem {
public:
    static RenderSettings& Of(World& world);  // added on first use

    RenderPipelineAsset pipeline;  // the current pipeline asset
    int qualityLevel = 1;      // 0 low, 1 medium, 2 high (the presets' contents are the renderer's)
    int targetFrameRate = -1;  // -1: platform default; the app caps the loop to it when > 0
    bool vsync = true;
    bool isMobilePlatform = false;  // desktop builds: false
    RenderEnvironment environment;
};

// A post-processing volume (tone mapping, vignette, bloom) that the renderer applies while the
// component is enabled and its object active.
class PostProcessVolume : public Component {
public:
    bool toneMapping = true;
    float vignette = 0.25f;  // 0..1
    float bloom = 0.6f;      // intensity of the light bloom
    bool WantsFrameHooks() const override { return false; }
    BOLEIA_FIELDS(PostProcessVolume, toneMapping, vignette, bloom)
};

}  // namespace boleia

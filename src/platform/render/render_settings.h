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

// What a quality level allows, on top of the pipeline asset's own values. Level 0 is the
// low-power level, tuned for a phone on battery: about a third of the pixels of a 720p screen,
// near shadows only, no post-processing, mirrors redrawn 10 times a second instead of every
// frame. Levels 1 and 2 limit nothing (2 adds multisampling and sharper shadow maps).
struct QualityPreset {
    float maxRenderScale = 2;        // the 3D view's scale is at most this
    float maxShadowDistance = 1e9f;  // metres; the sun's shadows reach at most this far
    bool postProcessing = true;      // false: post-processing volumes are not applied
    float mirrorRefreshHz = 0;       // mirrors and other render textures; 0: every frame
    BOLEIA_RECORD(maxRenderScale, maxShadowDistance, postProcessing, mirrorRefreshHz)
};
// The preset of level 0, 1 or 2 (other values are clamped into that range).
const QualityPreset& QualityPresetFor(int qualityLevel);

class RenderSettings : public WorldSystem {
public:
    static RenderSettings& Of(World& world);  // added on first use

    RenderPipelineAsset pipeline;  // the current pipeline asset
    int qualityLevel = 1;      // 0 low, 1 medium, 2 high (the presets' contents are the renderer's)
    int targetFrameRate = -1;  // -1: platform default; the app caps the loop to it when > 0
    bool vsync = true;
    bool isMobilePlatform = false;  // desktop builds: false
    const QualityPreset& preset() const { return QualityPresetFor(qualityLevel); }
    // What the renderer uses this frame: the pipeline's values within the level's limits.
    float effectiveRenderScale() const;
    float effectiveShadowDistance() const;
    // Whether a camera drawing into a render texture (a mirror) redraws on this frame, at the
    // level's mirrorRefreshHz: true every frame unless the level limits it. `lastDrawSeconds`
    // is when that texture was last drawn, `nowSeconds` the unscaled time now.
    bool RenderTextureDue(double lastDrawSeconds, double nowSeconds) const;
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

// RenderSettings: the per-world render choices.
#include "platform/render/render_settings.h"

#include <algorithm>
#include <cmath>

namespace boleia {

const QualityPreset& QualityPresetFor(int qualityLevel) {
    static const QualityPreset kPresets[3] = {
        {0.6f, 40, false, 10},  // low power
        {},                     // medium
        {},                     // high
    };
    return kPresets[std::clamp(qualityLevel, 0, 2)];
}

float RenderSettings::effectiveRenderScale() const {
    float scale = pipeline.renderScale;
    // NaN would pass through both min and clamp unchanged, because every comparison with it is
    // false, so it is replaced before the limits apply.
    if (!std::isfinite(scale)) scale = 1;
    // A pipeline scale of 1 at level 0 comes out as 0.6.
    return std::clamp(std::min(scale, preset().maxRenderScale), 0.1f, 2.f);
}

float RenderSettings::effectiveShadowDistance() const {
    return std::clamp(pipeline.shadowDistance, 0.f, preset().maxShadowDistance);
}

bool RenderSettings::RenderTextureDue(double lastDrawSeconds, double nowSeconds) const {
    float hz = preset().mirrorRefreshHz;
    // Written as a negated test so that NaN, like 0, means every frame.
    if (!(hz > 0)) return true;
    // At 10 Hz a redraw is due after 0.1 s. The microsecond of slack keeps rounding from delaying
    // it by a frame, and a clock that has gone backwards redraws at once.
    return nowSeconds - lastDrawSeconds >= 1.0 / hz - 1e-6 || nowSeconds < lastDrawSeconds;
}

RenderSettings& RenderSettings::Of(World& world) {
    if (auto* s = world.GetSystem<RenderSettings>()) return *s;
    return *world.AddSystem(std::make_unique<RenderSettings>());
}

}  // namespace boleia

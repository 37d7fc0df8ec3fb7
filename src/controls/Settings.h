// Settings: the graphics settings panel — quality level, resolution scale, shadows,
// post-processing, a frame-rate readout — plus the mirror and back-to-menu buttons.
//
// Lives in boleia::controls because the engine's boleia::Settings (operator settings) owns
// that name in the main namespace; the type name the driver and `dump` see is "Settings".
#pragma once

#include <vector>

#include "platform/render/render_settings.h"
#include "platform/ui/ui.h"

namespace boleia::controls {

class Settings : public Behaviour {
public:
    // Keys of the key-value store.
    static constexpr const char* kQualityKey = "CurrentQuality";  // int, default 1
    static constexpr const char* kRenderKey = "Render";           // float, default 0.5
    static constexpr const char* kShadowsKey = "ShadowsOn";       // int, default 1
    static constexpr const char* kPostFXKey = "PostFXOn";         // int, default 0
    static constexpr float kShadowDistanceOn = 100;               // metres

    // Pipeline assets whose render scale and shadow distance change; empty when created means
    // the world's current pipeline. The assets must outlive the panel (the world's do).
    std::vector<RenderPipelineAsset*> renderAssets;
    Ref<PostProcessVolume> globalVolume;
    Ref<Slider> sliderResolution;
    Ref<Toggle> toggleQualityLow, toggleQualityMedium, toggleQualityHigh;
    Ref<Toggle> toggleShadowsOn, toggleShadowsOff;
    Ref<Toggle> toggleVolumeOn, toggleVolumeOff;
    Ref<Text> fpsText;
    float deltaTime = 0;      // smoothed unscaled frame time, seconds
    bool retrovisor = false;  // the mirror button's state (not stored)

    void SetQualityLevel(int index);
    void ApplyQuality(int quality);
    void RefreshQualityToggles(int active);
    void ChangeRenderScale();
    void SetShadowState(bool enable);
    void ApplyShadows(bool enable);
    void SetPostFXState(bool enable);
    void ApplyPostFX(bool enable);
    void AtivaDesativaRetrovisor();
    void LoadMenu();

    void Awake() override;
    void Start() override;
    void Update() override;

    BOLEIA_FIELDS(Settings, renderAssets, globalVolume, sliderResolution, toggleQualityLow,
                  toggleQualityMedium, toggleQualityHigh, toggleShadowsOn, toggleShadowsOff,
                  toggleVolumeOn, toggleVolumeOff, fpsText, deltaTime, retrovisor)

private:
    Toggle* QualityToggle(int level) const;
    void BindQualityToggle(Toggle* toggle, int level);
    void BindPair(Toggle* on, Toggle* off, void (Settings::*set)(bool));
};

}  // namespace boleia::controls

// Settings: applies the stored graphics choices when the panel first runs and on each change.
#include "controls/Settings.h"

#include <algorithm>

#include "core/Prefs.h"
#include "platform/format/format.h"

namespace boleia::controls {

namespace {
// The mirror behaviour comes with the truck; it is found by its type name so that the panel
// works in scenes without trucks (the menu) and needs nothing from the truck's code.
Component* FindFirstByTypeName(World& world, std::string_view typeName) {
    for (auto& object : world.objects()) {
        // Objects inactive in the hierarchy are passed over, so a mirror on a hidden truck is not
        // found and the button does nothing.
        if (!object->activeInHierarchy()) continue;
        for (auto& c : object->components())
            if (c->IsAlive() && typeName == c->TypeName()) return c.get();
    }
    return nullptr;
}
}  // namespace

void Settings::Awake() {
    // Has to happen before Start, whose render scale and shadow steps loop over this list and
    // would change nothing if it were empty.
    if (renderAssets.empty()) renderAssets.push_back(&RenderSettings::Of(world()).pipeline);
}

void Settings::Start() {
    RenderSettings::Of(world()).targetFrameRate = 1000;  // no cap in practice

    // Stored choices are applied and shown before the handlers are bound, so restoring them does
    // not count as a new choice by the player.
    int q = Prefs().GetInt(kQualityKey, 1);
    ApplyQuality(q);
    RefreshQualityToggles(q);
    BindQualityToggle(toggleQualityLow.get(), 0);
    BindQualityToggle(toggleQualityMedium.get(), 1);
    BindQualityToggle(toggleQualityHigh.get(), 2);

    float r = Prefs().GetFloat(kRenderKey, 0.5f);
    if (Slider* slider = sliderResolution.get()) {
        // Set before subscribing, so the panel's own handler does not run for the restored value;
        // the direct call to ChangeRenderScale below applies it once.
        slider->SetValue(r);
        slider->onValueChanged.Subscribe(this, [this](float) { ChangeRenderScale(); });
    }
    ChangeRenderScale();

    // Only a stored 1 means on; any other number reads as off.
    bool shadows = Prefs().GetInt(kShadowsKey, 1) == 1;
    if (Toggle* on = toggleShadowsOn.get()) on->SetIsOnWithoutNotify(shadows);
    if (Toggle* off = toggleShadowsOff.get()) off->SetIsOnWithoutNotify(!shadows);
    ApplyShadows(shadows);
    BindPair(toggleShadowsOn.get(), toggleShadowsOff.get(), &Settings::SetShadowState);

    bool post = Prefs().GetInt(kPostFXKey, 0) == 1;
    if (Toggle* on = toggleVolumeOn.get()) on->SetIsOnWithoutNotify(post);
    if (Toggle* off = toggleVolumeOff.get()) off->SetIsOnWithoutNotify(!post);
    ApplyPostFX(post);
    BindPair(toggleVolumeOn.get(), toggleVolumeOff.get(), &Settings::SetPostFXState);
}

void Settings::Update() {
    // Moves a tenth of the way to the newest frame time. From 0 with steady 20 ms frames it gives
    // 2 ms, then 3.8 ms, so the FPS figure starts high and settles. Unscaled time keeps it
    // independent of the game's time scale.
    deltaTime += (time().unscaledDeltaTime - deltaTime) * 0.1f;
    // The lower bound on the divisor avoids dividing by zero and caps the figure at 100000 FPS.
    if (Text* text = fpsText.get())
        text->text = Format("{0:0} FPS ({1:0.0} ms)", 1.f / std::max(deltaTime, 0.00001f),
                            deltaTime * 1000.f);
}

// [SECTION] Quality
Toggle* Settings::QualityToggle(int level) const {
    switch (level) {
        case 0:
            return toggleQualityLow.get();
        case 1:
            return toggleQualityMedium.get();
        case 2:
            return toggleQualityHigh.get();
        default:
            return nullptr;
    }
}

void Settings::BindQualityToggle(Toggle* toggle, int level) {
    if (!toggle) return;
    // Drops earlier subscribers, so binding again does not run the handler twice; listeners added
    // elsewhere before this point go too.
    toggle->onValueChanged.Clear();
    Ref<Toggle> self = toggle;
    // Tapping the level already chosen reports false. The toggle is put back on silently, since a
    // notification would apply and save the same level again.
    toggle->onValueChanged.Subscribe(this, [this, self, level](bool isOn) {
        if (isOn)
            SetQualityLevel(level);
        else if (Toggle* t = self.get())
            t->SetIsOnWithoutNotify(true);  // one level is always chosen
    });
}

// The path for a player's choice: apply, show, store. Start uses only the first two steps, as its
// value comes from the store.
void Settings::SetQualityLevel(int index) {
    ApplyQuality(index);
    RefreshQualityToggles(index);
    Prefs().SetInt(kQualityKey, index);
    Prefs().Save();
}

void Settings::ApplyQuality(int quality) {
    // A stored level from another build may be out of range: the engine only has 0..2.
    RenderSettings::Of(world()).qualityLevel = std::clamp(quality, 0, 2);
}

void Settings::RefreshQualityToggles(int active) {
    // Has to be silent: a notified switch-off would reach the handler from BindQualityToggle,
    // which turns the toggle back on, and several levels would appear chosen.
    for (int level = 0; level < 3; ++level)
        if (Toggle* t = QualityToggle(level)) t->SetIsOnWithoutNotify(level == active);
}

// [SECTION] Resolution, shadows, post-processing
void Settings::ChangeRenderScale() {
    Slider* slider = sliderResolution.get();
    // The slider is the only source of the scale, so without one the assets keep theirs and
    // nothing is stored.
    if (renderAssets.empty() || !slider) return;
    float v = slider->value();
    // A slider at 0.5 gives scale 0.5 on mobile and 1.0 elsewhere, where the full range reaches 2.
    bool mobile = RenderSettings::Of(world()).isMobilePlatform;
    for (RenderPipelineAsset* asset : renderAssets)
        if (asset) asset->renderScale = mobile ? v : 2 * v;
    // Stores the slider position, not the doubled scale, so Start can hand it straight back to the
    // slider.
    Prefs().SetFloat(kRenderKey, v);
    Prefs().Save();
}

void Settings::BindPair(Toggle* on, Toggle* off, void (Settings::*set)(bool)) {
    for (Toggle* toggle : {on, off}) {
        if (!toggle) continue;
        // Each toggle remembers its side of the pair: switching on the first calls the setter with
        // true, switching on the second calls it with false.
        bool value = toggle == on;
        Ref<Toggle> self = toggle;
        toggle->onValueChanged.Clear();
        toggle->onValueChanged.Subscribe(this, [this, self, value, set](bool isOn) {
            if (isOn)
                (this->*set)(value);
            else if (Toggle* t = self.get())
                t->SetIsOnWithoutNotify(true);  // the other toggle of the pair turns this off
        });
    }
}

void Settings::SetShadowState(bool enable) {
    // Both sides are set silently; otherwise the partner going off would run its BindPair handler
    // and light up again.
    if (Toggle* on = toggleShadowsOn.get()) on->SetIsOnWithoutNotify(enable);
    if (Toggle* off = toggleShadowsOff.get()) off->SetIsOnWithoutNotify(!enable);
    ApplyShadows(enable);
    Prefs().SetInt(kShadowsKey, enable ? 1 : 0);
    Prefs().Save();
}

void Settings::ApplyShadows(bool enable) {
    // Shadows are switched through their draw distance: 100 m when on, 0 when off.
    for (RenderPipelineAsset* asset : renderAssets)
        if (asset) asset->shadowDistance = enable ? kShadowDistanceOn : 0;
}

void Settings::SetPostFXState(bool enable) {
    if (Toggle* on = toggleVolumeOn.get()) on->SetIsOnWithoutNotify(enable);
    if (Toggle* off = toggleVolumeOff.get()) off->SetIsOnWithoutNotify(!enable);
    ApplyPostFX(enable);
    Prefs().SetInt(kPostFXKey, enable ? 1 : 0);
    Prefs().Save();
}

void Settings::ApplyPostFX(bool enable) {
    // Without a volume the choice has no visible effect here, but SetPostFXState still stores it.
    if (PostProcessVolume* volume = globalVolume.get()) volume->SetEnabled(enable);
}

// [SECTION] Buttons
void Settings::AtivaDesativaRetrovisor() {
    Component* mirror = FindFirstByTypeName(world(), "Retrovisor");
    // Leaves before the flag flips, so a press without a mirror does not change what the next one
    // does.
    if (!mirror) return;
    mirror->SetEnabled(!retrovisor);
    retrovisor = !retrovisor;
}

void Settings::LoadMenu() {
    world().LoadScene("Menu");
}

}  // namespace boleia::controls

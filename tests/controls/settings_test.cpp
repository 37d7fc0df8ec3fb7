// Settings panel: what the first run applies and stores, the toggles that cannot be switched
// off, the render scale per platform, the mirror and menu buttons, the frame-rate readout.
#include <gtest/gtest.h>

#include "content/scenes/SettingsPanel.h"
#include "controls/ClickAtive.h"
#include "controls/Settings.h"
#include "platform/format/format.h"
#include "support/test_world.h"

namespace boleia {
namespace {

using controls::Settings;

// Stands in for the truck's mirror behaviour, which the panel finds by its type name.
class MirrorStandIn : public Behaviour {
public:
    const char* TypeName() const override { return "Retrovisor"; }
};

// Runs the settings panel in a test world and checks three places after each change: the toggles
// and sliders, the live render settings or scene objects, and the store. Controls act inside
// SetIsOn, SetValue or Press, so most checks need no step. Stored values, the platform flag and
// any post-processing volume have to exist before Build, whose single step makes the panel load
// and apply them. ReopenStore is used for reading back, so that only flushed values count.
struct SettingsTest : ::testing::Test {
    test::TestWorld t;
    Settings* settings = nullptr;
    RenderSettings& render() { return RenderSettings::Of(t.world()); }
    void Build(bool mobile = false) {
        // Set before the panel is added, because the first step already turns the slider value
        // into a render scale for this platform.
        render().isMobilePlatform = mobile;
        Transform* canvas = &CreateCanvas(t.world(), "Canvas")->transform();
        AddSettingsPanel(canvas);
        settings = t.world().FindObjectOfType<Settings>();
        ASSERT_TRUE(settings);
        t.Step();
    }
    Toggle* Get(Ref<Toggle>& r) { return r.get(); }
};

TEST_F(SettingsTest, FirstRunAppliesTheDefaultsAndWritesRenderAtOnce) {
    Build();
    EXPECT_EQ(render().targetFrameRate, 1000);
    EXPECT_EQ(render().qualityLevel, 1);
    EXPECT_FALSE(settings->toggleQualityLow->isOn);
    EXPECT_TRUE(settings->toggleQualityMedium->isOn);
    EXPECT_FALSE(settings->toggleQualityHigh->isOn);
    EXPECT_FLOAT_EQ(settings->sliderResolution->value(), 0.5f);
    EXPECT_FLOAT_EQ(render().pipeline.shadowDistance, 100);
    EXPECT_TRUE(settings->toggleShadowsOn->isOn);
    EXPECT_FALSE(settings->toggleShadowsOff->isOn);
    EXPECT_FALSE(settings->toggleVolumeOn->isOn);
    EXPECT_TRUE(settings->toggleVolumeOff->isOn);
    auto disk = t.ReopenStore();
    EXPECT_TRUE(disk->HasKey("Render")) << "written and flushed when the panel first runs";
    EXPECT_FLOAT_EQ(disk->GetFloat("Render", -1), 0.5f);
    // Of the five settings only the render scale is stored by the first run. The others stay
    // absent, so a later default can still apply to them.
    for (const char* key : {"CurrentQuality", "ShadowsOn", "PostFXOn", "musicStatus"})
        EXPECT_FALSE(disk->HasKey(key)) << key << " is written only by its control";
    auto* music = t.world().FindObjectOfType<DisableMusic>();
    ASSERT_TRUE(music);
    EXPECT_TRUE(music->isMusicEnabled);
    EXPECT_TRUE(music->musicSource->isPlaying());
}

TEST_F(SettingsTest, TheSameSliderGivesTwiceTheRenderScaleOnDesktop) {
    struct Case {
        bool mobile;
        float slider, scale;
    } cases[] = {{true, 0.5f, 0.5f}, {false, 0.5f, 1.0f}, {true, 0.8f, 0.8f}, {false, 0.8f, 1.6f}};
    for (const Case& c : cases) {
        test::TestWorld w;
        // The slider value is what gets stored, not the resulting scale: 0.8 gives 0.8 on a phone
        // and 0.8 * 2 = 1.6 on a desktop.
        w.store().SetFloat("Render", c.slider);
        RenderSettings::Of(w.world()).isMobilePlatform = c.mobile;
        AddSettingsPanel(&CreateCanvas(w.world(), "Canvas")->transform());
        w.Step();
        EXPECT_FLOAT_EQ(RenderSettings::Of(w.world()).pipeline.renderScale, c.scale)
            << (c.mobile ? "phone " : "desktop ") << c.slider;
    }
}

TEST_F(SettingsTest, MovingTheSliderRescalesAndStores) {
    Build(/*mobile=*/true);
    settings->sliderResolution->SetValue(0.75f);
    EXPECT_FLOAT_EQ(render().pipeline.renderScale, 0.75f);
    EXPECT_FLOAT_EQ(t.ReopenStore()->GetFloat("Render", -1), 0.75f);
}

TEST_F(SettingsTest, TurningTheChosenQualityOffKeepsItOnAndStoresNothing) {
    Build();
    // Switching off the active toggle has to be undone without counting as a choice, hence no
    // stored key afterwards.
    settings->toggleQualityMedium->SetIsOn(false);
    EXPECT_TRUE(settings->toggleQualityMedium->isOn);
    EXPECT_EQ(render().qualityLevel, 1);
    EXPECT_FALSE(t.ReopenStore()->HasKey("CurrentQuality"));
}

TEST_F(SettingsTest, ChoosingAQualityLevelLightsOnlyItsToggleAndStoresIt) {
    Build();
    settings->toggleQualityHigh->SetIsOn(true);
    EXPECT_EQ(render().qualityLevel, 2);
    EXPECT_FALSE(settings->toggleQualityMedium->isOn);
    EXPECT_TRUE(settings->toggleQualityHigh->isOn);
    settings->toggleQualityLow->SetIsOn(true);
    EXPECT_EQ(render().qualityLevel, 0);
    EXPECT_FALSE(settings->toggleQualityHigh->isOn);
    // Two choices were made and the last one counts. The fallback -1 keeps a missing key apart
    // from the stored level 0.
    EXPECT_EQ(t.ReopenStore()->GetInt("CurrentQuality", -1), 0);
}

TEST_F(SettingsTest, ShadowAndPostProcessingPairsSwitchTogetherAndCannotBeSwitchedOff) {
    // Created before Build so that the panel finds the volume when it starts and can switch it
    // off.
    GameObject* volumeObject = t.world().CreateObject("Global Volume");
    auto* volume = volumeObject->AddComponent<PostProcessVolume>();
    Build();
    EXPECT_FALSE(volume->enabled()) << "post-processing starts off";

    settings->toggleShadowsOff->SetIsOn(true);
    EXPECT_FLOAT_EQ(render().pipeline.shadowDistance, 0);
    EXPECT_FALSE(settings->toggleShadowsOn->isOn);
    EXPECT_EQ(t.ReopenStore()->GetInt("ShadowsOn", -1), 0);
    // The refused switch-off must not bring the shadows back either: the distance stays 0 and does
    // not return to 100.
    settings->toggleShadowsOff->SetIsOn(false);
    EXPECT_TRUE(settings->toggleShadowsOff->isOn) << "the chosen one stays on";
    EXPECT_FLOAT_EQ(render().pipeline.shadowDistance, 0);

    settings->toggleVolumeOn->SetIsOn(true);
    EXPECT_TRUE(volume->enabled());
    EXPECT_FALSE(settings->toggleVolumeOff->isOn);
    EXPECT_EQ(t.ReopenStore()->GetInt("PostFXOn", -1), 1);
    settings->toggleVolumeOn->SetIsOn(false);
    EXPECT_TRUE(settings->toggleVolumeOn->isOn);
    EXPECT_TRUE(volume->enabled());
}

TEST_F(SettingsTest, StoredChoicesAreAppliedWhenThePanelFirstRuns) {
    t.store().SetInt("CurrentQuality", 2);
    t.store().SetFloat("Render", 0.25f);
    t.store().SetInt("ShadowsOn", 0);
    t.store().SetInt("PostFXOn", 1);
    t.store().SetInt("musicStatus", 0);
    Build();
    EXPECT_EQ(render().qualityLevel, 2);
    EXPECT_TRUE(settings->toggleQualityHigh->isOn);
    // Build runs as a desktop here, so the stored 0.25 becomes 0.25 * 2 = 0.5.
    EXPECT_FLOAT_EQ(render().pipeline.renderScale, 0.5f);
    EXPECT_FLOAT_EQ(render().pipeline.shadowDistance, 0);
    EXPECT_TRUE(settings->toggleShadowsOff->isOn);
    EXPECT_TRUE(settings->toggleVolumeOn->isOn);
    auto* music = t.world().FindObjectOfType<DisableMusic>();
    EXPECT_FALSE(music->isMusicEnabled);
    EXPECT_FALSE(music->musicSource->isPlaying());
}

TEST_F(SettingsTest, WithoutASliderTheRenderScaleIsNeverTouched) {
    GameObject* go = t.world().CreateObject("Ajustes");
    auto* bare = go->AddComponent<Settings>();
    // 0.9 differs from the 0.5 and 1.0 that the default slider would give, so any write to the
    // scale would be noticed.
    render().pipeline.renderScale = 0.9f;
    t.Step();
    // Calls the change directly as well, since without a slider no control would trigger it. It
    // must neither rescale nor store anything.
    bare->ChangeRenderScale();
    EXPECT_FLOAT_EQ(render().pipeline.renderScale, 0.9f);
    EXPECT_FALSE(t.ReopenStore()->HasKey("Render"));
    EXPECT_EQ(bare->renderAssets.size(), 1u) << "the world's pipeline when none was given";
}

TEST_F(SettingsTest, TheMirrorButtonFlipsTheFirstMirrorOnlyWhenThereIsOne) {
    Build();
    settings->AtivaDesativaRetrovisor();
    EXPECT_FALSE(settings->retrovisor) << "without a mirror nothing changes";

    auto* mirror = t.world().CreateObject("Caminhao")->AddComponent<MirrorStandIn>();
    // The mirror starts disabled, so the first press has to turn it on. The panel's own flag then
    // follows the mirror in both directions.
    mirror->SetEnabled(false);
    settings->AtivaDesativaRetrovisor();
    EXPECT_TRUE(mirror->enabled());
    EXPECT_TRUE(settings->retrovisor);
    settings->AtivaDesativaRetrovisor();
    EXPECT_FALSE(mirror->enabled());
    EXPECT_FALSE(settings->retrovisor);
}

TEST_F(SettingsTest, ButtonsAreWiredByTheirOperationNames) {
    // The scene has to be registered before the menu button asks for it by name.
    t.world().RegisterScene("Menu", [](World& w) { w.CreateObject("MenuRoot"); });
    Build();
    // Each button object carries the name of the operation it runs. A missing object gives null,
    // which the assertions can report.
    auto button = [&](const char* name) {
        GameObject* go = t.world().Find(std::string("Canvas/PainelAjustes/") + name);
        return go ? go->GetComponent<Button>() : nullptr;
    };
    ASSERT_TRUE(button("ToggleMusic"));
    button("ToggleMusic")->Press();
    EXPECT_EQ(t.ReopenStore()->GetInt("musicStatus", -1), 0);

    // The target is fetched before the taps, while the panel is still loaded; the menu button
    // below replaces the scene.
    GameObject* info = t.world().FindObjectOfType<ClickAtive>()->objetoParaAtivar.get();
    for (int i = 0; i < 3; ++i) button("OnClick")->Press();
    EXPECT_TRUE(info->activeSelf()) << "three taps on the title show the technical line";

    ASSERT_TRUE(button("AtivaDesativaRetrovisor"));
    button("LoadMenu")->Press();
    // The scene change is checked only after a step. The panel's objects should not be used from
    // here on.
    t.Step();
    EXPECT_EQ(t.world().activeScene().name, "Menu");
}

TEST_F(SettingsTest, TheFrameRateReadoutSmoothsTheFrameTime) {
    // The expected text has a decimal point, and a culture with a decimal comma would print
    // "16,7".
    SetCurrentCulture(Culture::Invariant());
    Build();
    // Each frame leaves nine tenths of the gap, so after 300 frames about 2e-14 of it remains.
    // 1/60 s is 16.67 ms, printed as 16.7.
    t.Step(300);  // the 0.1 easing has long converged on 1/60 s
    EXPECT_EQ(settings->fpsText->text, "60 FPS (16.7 ms)");
    EXPECT_NEAR(settings->deltaTime, 1.f / 60, 1e-5);
}

}  // namespace
}  // namespace boleia

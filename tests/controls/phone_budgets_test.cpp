// A phone's budgets: the settings panel's frame-rate cap (30, 60 or free), and what the
// low-power quality level allows (render scale, shadow reach, post-processing, mirror rate).
#include <gtest/gtest.h>

#include "content/scenes/SettingsPanel.h"
#include "controls/FrameRateLimit.h"
#include "platform/render/render_settings.h"
#include "support/test_world.h"

namespace boleia {
namespace {

using controls::FrameRateLimit;

// Checks how a frame-rate choice travels from the settings panel to the renderer and into the
// store, and then how the lowest quality level caps what the pipeline asks for. A toggle sets the
// limit's targetFrameRate, which ends up in the world's RenderSettings, with the free choice
// turned into 1000. Stored values have to be written before the panel's first step, since that is
// when they are read.
struct FrameRateLimitTest : ::testing::Test {
    test::TestWorld t;
    FrameRateLimit* limit = nullptr;
    RenderSettings& render() { return RenderSettings::Of(t.world()); }
    void Build() {
        Transform* canvas = &CreateCanvas(t.world(), "Canvas")->transform();
        AddSettingsPanel(canvas);
        limit = t.world().FindObjectOfType<FrameRateLimit>();
        // A fatal assertion in a helper ends only the helper. The calling test goes on with the
        // null pointer.
        ASSERT_TRUE(limit);
        t.Step();
    }
};

TEST_F(FrameRateLimitTest, FreeByDefaultThenCappedByTheChosenToggleAndStored) {
    Build();
    EXPECT_EQ(limit->targetFrameRate, FrameRateLimit::kFree);
    EXPECT_TRUE(limit->toggleLivre->isOn);
    EXPECT_EQ(render().targetFrameRate, 1000) << "free: the panel's own target";
    // ReopenStore reads what has really been saved, so a value set but not flushed would not be
    // found.
    EXPECT_FALSE(t.ReopenStore()->HasKey(FrameRateLimit::kKey)) << "written only by a choice";

    limit->toggle30->SetIsOn(true);
    t.Step();
    EXPECT_EQ(render().targetFrameRate, 30);
    EXPECT_TRUE(limit->toggle30->isOn);
    EXPECT_FALSE(limit->toggle60->isOn);
    EXPECT_FALSE(limit->toggleLivre->isOn);
    EXPECT_EQ(t.ReopenStore()->GetInt(FrameRateLimit::kKey, -1), 30) << "flushed";

    limit->toggle30->SetIsOn(false);  // the chosen one cannot be switched off
    EXPECT_TRUE(limit->toggle30->isOn);
    limit->toggle60->SetIsOn(true);
    t.Step();
    EXPECT_EQ(render().targetFrameRate, 60);
    limit->toggleLivre->SetIsOn(true);
    t.Step();
    EXPECT_EQ(render().targetFrameRate, 1000);
    EXPECT_EQ(t.ReopenStore()->GetInt(FrameRateLimit::kKey, -1), 0);
}

TEST_F(FrameRateLimitTest, StoredChoicesComeBackAndOddValuesReadAsTheDefault) {
    struct Case {
        int stored, expected;
    } cases[] = {{30, 30},
                 {60, 60},
                 {0, 0},
                 {45, FrameRateLimit::DefaultChoice()},
                 {-1, FrameRateLimit::DefaultChoice()}};
    for (const Case& c : cases) {
        // Each case needs its own world, because the stored choice is read only when a panel
        // starts.
        test::TestWorld w;
        w.store().SetInt(FrameRateLimit::kKey, c.stored);
        Transform* canvas = &CreateCanvas(w.world(), "Canvas")->transform();
        AddSettingsPanel(canvas);
        w.Step();
        auto* l = w.world().FindObjectOfType<FrameRateLimit>();
        ASSERT_TRUE(l);
        EXPECT_EQ(l->targetFrameRate, c.expected) << c.stored;
        // Free is stored as 0 but rendered with a target of 1000, so 0 cannot be compared
        // directly.
        EXPECT_EQ(RenderSettings::Of(w.world()).targetFrameRate, c.expected ? c.expected : 1000)
            << c.stored;
    }
}

TEST(QualityPresets, TheLowPowerLevelLimitsWhatThePipelineAsksFor) {
    RenderSettings rs;
    // Both requests lie above the level's caps: 1.5 comes down to 0.6 and 100 to 40. Further down,
    // smaller requests pass unchanged, since a cap never raises a value.
    rs.pipeline.renderScale = 1.5f;
    rs.pipeline.shadowDistance = 100;
    rs.qualityLevel = 0;
    EXPECT_FLOAT_EQ(rs.effectiveRenderScale(), 0.6f);
    EXPECT_FLOAT_EQ(rs.effectiveShadowDistance(), 40);
    EXPECT_FALSE(rs.preset().postProcessing);
    EXPECT_FLOAT_EQ(rs.preset().mirrorRefreshHz, 10);
    // Mirrors at 10 Hz: due a tenth of a second after their last picture, not sooner.
    EXPECT_FALSE(rs.RenderTextureDue(1.0, 1.05));
    EXPECT_TRUE(rs.RenderTextureDue(1.0, 1.1));
    rs.pipeline.renderScale = 0.4f;
    rs.pipeline.shadowDistance = 0;
    EXPECT_FLOAT_EQ(rs.effectiveRenderScale(), 0.4f) << "below the cap: as asked";
    EXPECT_FLOAT_EQ(rs.effectiveShadowDistance(), 0) << "shadows off stay off";
    // Level 7 is handled like 1 and 2: only level 0 is limited among those tested.
    for (int level : {1, 2, 7}) {
        rs.qualityLevel = level;
        rs.pipeline.renderScale = 1.5f;
        rs.pipeline.shadowDistance = 100;
        EXPECT_FLOAT_EQ(rs.effectiveRenderScale(), 1.5f) << level;
        EXPECT_FLOAT_EQ(rs.effectiveShadowDistance(), 100) << level;
        EXPECT_TRUE(rs.preset().postProcessing) << level;
        EXPECT_TRUE(rs.RenderTextureDue(1.0, 1.001)) << "every frame at level " << level;
    }
}

}  // namespace
}  // namespace boleia

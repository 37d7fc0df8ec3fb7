// The photo mode's picture: with the mode on, P hides the HUD for the captured frame only.
#include <gtest/gtest.h>

#include "controls/ScreenshotTaker.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Records whether the HUD was drawn in each frame (LateUpdate runs just before the drawing).
class HudProbe : public Behaviour {
public:
    Ref<CanvasGroup> hud;
    std::vector<bool> shown;
    void LateUpdate() override { shown.push_back(hud && hud->visible); }
};

TEST(PhotoHudTest, PInPhotoModeHidesTheHudForThatFrameOnly) {
    struct Case {
        bool photoMode;
        std::vector<bool> shown;  // the frame before, the P frame, the frame after
    } cases[] = {{true, {true, false, true}}, {false, {true, true, true}}};
    for (const Case& c : cases) {
        test::TestWorld tw;
        World& w = tw.world();
        auto* hud = w.CreateObject("HudCanvas")->AddComponent<CanvasGroup>();
        auto* shots = w.CreateObject("Screenshot")->AddComponent<ScreenshotTaker>();
        shots->hud = hud;
        shots->hideHud = c.photoMode;
        auto* probe = w.CreateObject("Sonda")->AddComponent<HudProbe>();
        probe->hud = hud;
        tw.Step();
        tw.input().QueueKey("P", true);
        tw.Step();
        tw.input().QueueKey("P", false);
        tw.Step();
        ASSERT_EQ(probe->shown.size(), 3u);
        EXPECT_EQ(probe->shown, c.shown) << c.photoMode;
        EXPECT_TRUE(hud->visible);
    }
}

}  // namespace
}  // namespace boleia

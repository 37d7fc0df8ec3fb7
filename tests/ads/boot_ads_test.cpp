// The boot scene's ads objects: kept across scenes, the start-up interstitial over the menu with
// the simulated provider, and nothing at all on the desktop provider.
#include <gtest/gtest.h>

#include "ads/AdManager.h"
#include "ads/CallInterOnStart.h"
#include "content/scenes/Scenes.h"
#include "platform/ui/ui.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Resets the static ads state around each test and leaves the settings alone. A test has to choose
// its provider before Boot, since the ads objects start with the boot scene.
struct BootAds : ::testing::Test {
    test::TestWorld t{0.05f};
    void SetUp() override { AdManager::ResetClassState(); }
    void TearDown() override { AdManager::ResetClassState(); }
    void Boot() {
        t.world().MakeCurrent();
        RegisterGameScenes(t.world());
        t.world().LoadSceneNow("Boot");
        ASSERT_TRUE(t.StepUntil([&] { return t.world().activeScene().name == "Menu"; }, 20));
    }
};

// The ad is waited for after the menu is already active, so the interstitial outlasts the change
// from the boot scene. The rewarded ad must become ready while the interstitial is still up.
TEST_F(BootAds, SimulatedAdsShowTheStartInterstitialOverTheMenuAndLoadARewarded) {
    t.settings().Set("ads", "simulated");
    t.settings().Set("adsLoadSeconds", "0.5");
    Boot();
    ASSERT_TRUE(t.StepUntil([] { return ads::SimulatedAdOnScreen(); }, 100));
    EXPECT_TRUE(t.StepUntil([] { return AdManager::IsRewardedReady(); }, 100));
    EXPECT_TRUE(t.world().Find("AdManager"));
    EXPECT_TRUE(CallInterOnStart::instancia);
    ASSERT_TRUE(t.world().Find("AnuncioSimulado/Fechar"));
    t.world().Find("AnuncioSimulado/Fechar")->GetComponent<Button>()->Press();
    t.Step(2);
    EXPECT_FALSE(ads::SimulatedAdOnScreen());
}

// Leaves the ads setting untouched. Three seconds give a start-up load time to finish or fail, and
// neither an ad nor an error may appear.
TEST_F(BootAds, WithoutTheSimulatedProviderNothingShows) {
    Boot();
    t.StepSeconds(3);
    EXPECT_TRUE(t.world().Find("AdManager")) << "kept across the scene change";
    EXPECT_FALSE(ads::SimulatedAdOnScreen());
    EXPECT_FALSE(AdManager::IsRewardedReady());
    EXPECT_FALSE(Log::Contains("Erro ao carregar rewarded"));
}

}  // namespace
}  // namespace boleia

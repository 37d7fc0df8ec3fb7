// AdManager and CallInterOnStart: start-up load, rewarded show and reload, the scene switch,
// unsupported platforms, the interstitial interval and the one live instance.
#include <gtest/gtest.h>

#include "ads/AdManager.h"
#include "ads/CallInterOnStart.h"
#include "platform/ui/ui.h"
#include "support/test_world.h"

namespace boleia {
namespace {

using Clock = AdManager::LocalClock;

// Counts the log lines that hold the text. A line adds one at the most, however often the text
// occurs in it. The tests need the number, not just the presence, to tell one load from several.
size_t CountLog(std::string_view text) {
    size_t n = 0;
    for (const LogLine& line : Log::Lines()) n += line.text.find(text) != std::string::npos;
    return n;
}

// Runs the ads on a simulated provider in steps of 0.05 s. A load takes 0.5 s (10 steps) and an
// ad's countdown 2 s (40 steps). AdManager keeps its state in static members that outlive a test,
// so it is reset both before and after each one. The settings are in place before a test adds its
// components, because loading begins at start-up.
struct AdsFixture : ::testing::Test {
    test::TestWorld t{0.05f};
    // The wall clock as AdManager sees it. Stepping the world does not move it, so a test can
    // compare InterLastTime with it exactly. A test that needs time to pass assigns to it.
    Clock::time_point now = Clock::time_point{} + std::chrono::hours(24 * 365 * 50);

    void SetUp() override {
        AdManager::ResetClassState();
        // The lambda reads the member again at each call, so a later change to now takes effect at
        // once. It holds a pointer to the fixture and must not be called once the fixture is gone.
        AdManager::Now = [this] { return now; };
        t.settings().Set("ads", "simulated");
        t.settings().Set("adsLoadSeconds", "0.5");
        t.settings().Set("adsDurationSeconds", "2");
        t.world().MakeCurrent();
    }
    void TearDown() override { AdManager::ResetClassState(); }

    // Builds the object between BeginBuild and EndBuild so that disableAds is already set when the
    // build ends and the component starts.
    AdManager* AddManager(bool disable = false) {
        t.world().BeginBuild();
        auto* m = t.world().CreateObject("AdManager")->AddComponent<AdManager>();
        m->disableAds = disable;
        t.world().EndBuild();
        return m;
    }
    // As with AddManager, showOnStart is written before the build ends, since the start-up show
    // depends on it.
    CallInterOnStart* AddInter(bool showOnStart = true) {
        t.world().BeginBuild();
        auto* c = t.world().CreateObject("CallInterOnStart")->AddComponent<CallInterOnStart>();
        c->showOnStart = showOnStart;
        t.world().EndBuild();
        return c;
    }
    // Presses the simulated ad's close button. The result is false when no such button exists, so
    // an ASSERT on it also proves that an ad was up.
    bool PressFechar() {
        GameObject* go = t.world().Find("AnuncioSimulado/Fechar");
        return go && go->GetComponent<Button>()->Press();
    }
    // Gives the countdown label's text, or an empty string while no ad is on screen.
    std::string Countdown() {
        GameObject* go = t.world().Find("AnuncioSimulado/Contagem");
        return go ? go->GetComponent<Text>()->text : "";
    }
};

// [SECTION] AdManager
TEST_F(AdsFixture, StartInitialisesAndKeepsARewardedAdLoaded) {
    AddManager();
    EXPECT_TRUE(AdManager::DeviceSupportAD());
    EXPECT_TRUE(AdManager::HasNetwork());
    ASSERT_TRUE(t.StepUntil([] { return AdManager::IsRewardedReady(); }, 60));
    EXPECT_EQ(CountLog("Rewarded carregado"), 1u);
    EXPECT_FALSE(ads::SimulatedAdOnScreen());
}

TEST_F(AdsFixture, RewardRunsOnlyAfterTheCountdownAndTheNextAdLoadsMeanwhile) {
    AddManager();
    ASSERT_TRUE(t.StepUntil([] { return AdManager::IsRewardedReady(); }, 60));
    int rewards = 0;
    AdManager::ShowRewarded([&] { ++rewards; });
    EXPECT_FALSE(AdManager::rewardedAd) << "released at once";
    EXPECT_TRUE(ads::SimulatedAdOnScreen());
    // One second is longer than the 0.5 s load and shorter than the 2 s countdown, so the next ad
    // is ready while the reward is still due.
    t.StepSeconds(1);
    EXPECT_EQ(rewards, 0);
    EXPECT_TRUE(AdManager::IsRewardedReady()) << "the next ad loaded while this one is shown";
    // This makes 2.2 s in total, just past the countdown.
    t.StepSeconds(1.2f);
    EXPECT_EQ(rewards, 1);
    EXPECT_TRUE(Log::Contains("Reward recebido"));
    ASSERT_TRUE(PressFechar());
    // A few steps give the closing time to take effect, so a second reward would show in the
    // count.
    t.Step(3);
    EXPECT_EQ(rewards, 1);
}

// Closes the ad at 1 s of its 2 s countdown. The 3 s that follow run well past the moment the
// reward would have come, so a countdown still running after the close would be caught.
TEST_F(AdsFixture, ClosingBeforeTheRewardGrantsNothing) {
    AddManager();
    ASSERT_TRUE(t.StepUntil([] { return AdManager::IsRewardedReady(); }, 60));
    int rewards = 0;
    AdManager::ShowRewarded([&] { ++rewards; });
    t.StepSeconds(1);
    ASSERT_TRUE(PressFechar());
    t.StepSeconds(3);
    EXPECT_EQ(rewards, 0);
    EXPECT_FALSE(Log::Contains("Reward recebido"));
}

// The first show takes the loaded ad and leaves none, so the second one, made before a step has
// passed, finds nothing to show and logs that. Its callback is dropped and not kept for the ad
// that loads later.
TEST_F(AdsFixture, TwoShowsInARowWithOneAdShowItOnceAndBothStartALoad) {
    AddManager();
    ASSERT_TRUE(t.StepUntil([] { return AdManager::IsRewardedReady(); }, 60));
    int first = 0, second = 0;
    AdManager::ShowRewarded([&] { ++first; });
    EXPECT_FALSE(Log::Contains("Rewarded não carregado"));
    AdManager::ShowRewarded([&] { ++second; });
    EXPECT_EQ(CountLog("Rewarded não carregado"), 1u);
    // Long enough for the 2 s countdown and for the two 0.5 s loads that the shows started.
    t.StepSeconds(2.5f);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(CountLog("Rewarded carregado"), 3u) << "the start-up load and one per show";
    EXPECT_TRUE(AdManager::IsRewardedReady());
}

// Sets the flag on the manager and checks that it also holds back the interstitial component, a
// direct load and a direct show. The load must end without a success line and without an error
// line, which means that it was not attempted.
TEST_F(AdsFixture, DisableAdsSwitchesEverythingOff) {
    AddManager(true);
    CallInterOnStart* inter = AddInter();
    t.StepSeconds(3);
    EXPECT_TRUE(AdManager::DISABLE_AD);
    EXPECT_FALSE(AdManager::DeviceSupportAD());
    EXPECT_FALSE(AdManager::IsRewardedReady());
    EXPECT_FALSE(AdManager::rewardedAd);
    AdManager::LoadRewarded();
    int rewards = 0;
    AdManager::ShowRewarded([&] { ++rewards; });
    t.StepSeconds(3);
    EXPECT_FALSE(AdManager::IsRewardedReady());
    EXPECT_FALSE(Log::Contains("Rewarded carregado"));
    EXPECT_FALSE(Log::Contains("Erro ao carregar rewarded"));
    EXPECT_FALSE(inter->isShowing);
    EXPECT_FALSE(ads::SimulatedAdOnScreen());
    EXPECT_EQ(rewards, 0);
}

// Runs the same start-up twice, with one setting changed in each case. The second case keeps the
// simulated provider and only turns the network off.
TEST_F(AdsFixture, UnsupportedPlatformOrNoNetworkLoadsAndShowsNothing) {
    for (auto [key, value] : {std::pair{"ads", ""}, std::pair{"adsNetwork", "off"}}) {
        SCOPED_TRACE(std::string(key) + "=" + value);
        // The static state is cleared for each case, so what the first one left behind cannot
        // decide the second. Each case also gets a world of its own, which has to be made current
        // in place of the fixture's.
        AdManager::ResetClassState();
        test::TestWorld w{0.05f};
        w.settings().Set("ads", "simulated");
        w.settings().Set(key, value);
        w.world().MakeCurrent();
        w.world().BeginBuild();
        w.world().CreateObject("AdManager")->AddComponent<AdManager>();
        auto* inter = w.world().CreateObject("Inter")->AddComponent<CallInterOnStart>();
        w.world().EndBuild();
        w.StepSeconds(3);
        EXPECT_FALSE(AdManager::IsRewardedReady());
        EXPECT_FALSE(inter->isShowing);
        int rewards = 0;
        AdManager::ShowRewarded([&] { ++rewards; });
        w.StepSeconds(3);
        EXPECT_TRUE(Log::Contains("Rewarded não carregado"));
        EXPECT_FALSE(Log::Contains("Erro ao carregar rewarded")) << "nothing is even asked";
        EXPECT_FALSE(ads::SimulatedAdOnScreen());
        EXPECT_EQ(rewards, 0);
    }
}

// With adsFill at 0 the load fails with the provider's own text. The setting must come before
// AddManager, because the start-up load is the one under test.
TEST_F(AdsFixture, LoadErrorsAreLoggedWithTheErrorText) {
    t.settings().Set("adsFill", "0");
    AddManager();
    t.StepSeconds(2);
    EXPECT_TRUE(Log::Contains("Erro ao carregar rewarded: No fill."));
    EXPECT_FALSE(AdManager::IsRewardedReady());
    // Three more seconds would fit several 0.5 s loads, so a retry would raise the count above
    // one.
    t.StepSeconds(3);
    EXPECT_EQ(CountLog("Erro ao carregar rewarded"), 1u) << "no automatic retry";
}

// [SECTION] CallInterOnStart
TEST_F(AdsFixture, StartShowsOneInterstitialAndClosingFreesIt) {
    CallInterOnStart* inter = AddInter();
    t.Step();
    EXPECT_TRUE(inter->isShowing) << "loading counts as showing";
    ASSERT_TRUE(t.StepUntil([] { return ads::SimulatedAdOnScreen(); }, 60));
    // rfind with position 0 can only match at the start, so a result of 0 means that the label
    // begins with this text. The seconds after it are left unchecked.
    EXPECT_EQ(Countdown().rfind("Anúncio termina em", 0), 0u) << Countdown();
    EXPECT_EQ(AdManager::InterLastTime, now);
    inter->ShowInter();  // while one is up, nothing more
    ASSERT_TRUE(PressFechar());
    t.Step(2);
    EXPECT_FALSE(inter->isShowing);
    EXPECT_FALSE(inter->interstitialAd);
    EXPECT_FALSE(ads::SimulatedAdOnScreen());
}

// The last show is moved back in time while the clock stands still: 29 s is too soon and 31 s is
// enough. The case that shows an ad comes last, since its ad stays up and would block a later
// call.
TEST_F(AdsFixture, InterstitialWaitsForTheIntervalSinceTheLastOne) {
    struct Case {
        int secondsSinceLast;
        bool shows;
    };
    // Nothing is shown at start-up, so the calls in the loop are the only ones that can raise an
    // ad.
    CallInterOnStart* inter = AddInter(false);
    t.Step();
    for (Case c : {Case{10, false}, Case{29, false}, Case{31, true}}) {
        SCOPED_TRACE(c.secondsSinceLast);
        AdManager::InterLastTime = now - std::chrono::seconds(c.secondsSinceLast);
        inter->ShowInter();
        EXPECT_EQ(inter->isShowing, c.shows);
        t.StepSeconds(1);
        EXPECT_EQ(ads::SimulatedAdOnScreen(), c.shows);
        if (c.shows) {
            EXPECT_EQ(AdManager::InterLastTime, now);
        }
    }
}

// A load in progress already counts as showing, so a failure has to clear the flag again or later
// calls would be turned away. The last show time stays at its minimum, so a failed load does not
// start the waiting interval.
TEST_F(AdsFixture, ALoadFailureClearsShowing) {
    t.settings().Set("adsFill", "0");
    CallInterOnStart* inter = AddInter();
    t.Step();
    EXPECT_TRUE(inter->isShowing);
    t.StepSeconds(1);
    EXPECT_FALSE(inter->isShowing);
    EXPECT_EQ(AdManager::InterLastTime, Clock::time_point::min()) << "nothing was shown";
}

TEST_F(AdsFixture, ASecondInstanceInALaterSceneDestroysItselfAndShowsNothing) {
    t.world().RegisterScene("Primeira", [](World& w) {
        w.CreateObject("CallInterOnStart")->AddComponent<CallInterOnStart>();
    });
    t.world().RegisterScene("Segunda", [](World& w) {
        w.CreateObject("CallInterOnStart (2)")->AddComponent<CallInterOnStart>();
    });
    t.world().LoadSceneNow("Primeira");
    ASSERT_TRUE(t.StepUntil([] { return ads::SimulatedAdOnScreen(); }, 60));
    // This plain pointer is used again after the scene change, which works because the first
    // instance is kept across scenes.
    CallInterOnStart* first = CallInterOnStart::instancia.get();
    ASSERT_TRUE(first);
    ASSERT_TRUE(PressFechar());
    t.Step(2);
    now += std::chrono::minutes(5);  // the interval alone would allow another

    t.world().LoadSceneNow("Segunda");
    t.StepSeconds(2);
    EXPECT_EQ(CallInterOnStart::instancia.get(), first) << "the first survived the scene change";
    EXPECT_FALSE(t.world().Find("CallInterOnStart (2)"));
    EXPECT_EQ(t.world().FindObjectsOfType<CallInterOnStart>().size(), 1u);
    EXPECT_FALSE(ads::SimulatedAdOnScreen());
    EXPECT_FALSE(first->isShowing);
}

}  // namespace
}  // namespace boleia

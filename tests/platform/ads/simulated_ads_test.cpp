// Ads SDK layer: the simulated provider's load, fill, one-time show, countdown reward, close and
// fail events on later frames, destroy, and the desktop provider that serves nothing.
#include <gtest/gtest.h>

#include <optional>

#include "platform/ads/ads.h"
#include "platform/ui/ui.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Steps a test world through the life of a simulated ad: load, show, countdown, reward and close.
// The settings ask for a 1 second load and a 5 second countdown, and the times stepped in the
// tests are chosen around those two values. Answers and events are expected on a later frame,
// never inside the call that causes them, so many tests check a counter right after the call and
// again after a step. The overlay is found by name in the world, as a player would meet it.
struct SimulatedAds : ::testing::Test {
    test::TestWorld t{0.05f};
    void SetUp() override {
        t.settings().Set("ads", "simulated");
        t.settings().Set("adsLoadSeconds", "1");
        t.settings().Set("adsDurationSeconds", "5");
        t.world().MakeCurrent();
    }

    // `done` tells an answer without an ad from no answer yet; the other two fields are empty in
    // both cases until something arrives.
    struct LoadResult {
        bool done = false;
        std::shared_ptr<ads::RewardedAd> ad;
        std::optional<ads::AdError> error;
    };
    // The callback shares ownership of the result, so an answer that comes after this helper has
    // returned still has somewhere to go. The error is copied, which frees the test from the
    // lifetime of the pointer.
    std::shared_ptr<LoadResult> LoadRewarded(std::string unit = "unit-r") {
        auto result = std::make_shared<LoadResult>();
        ads::RewardedAd::Load(unit, {}, [result](auto ad, const ads::AdError* error) {
            result->done = true;
            result->ad = ad;
            if (error) result->error = *error;
        });
        return result;
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. The result may
    // therefore be null, and callers assert on it.
    std::shared_ptr<ads::RewardedAd> LoadedRewarded() {
        auto r = LoadRewarded();
        EXPECT_TRUE(t.StepUntil([&] { return r->done; }, 100));
        EXPECT_TRUE(r->ad) << (r->error ? r->error->message : "");
        return r->ad;
    }
    // Looked up on each call, since the button comes and goes with the overlay; null when no ad is
    // up.
    Button* Fechar() {
        GameObject* go = t.world().Find("AnuncioSimulado/Fechar");
        return go ? go->GetComponent<Button>() : nullptr;
    }
    std::string Countdown() {
        GameObject* go = t.world().Find("AnuncioSimulado/Contagem");
        return go ? go->GetComponent<Text>()->text : "";
    }
};

TEST_F(SimulatedAds, LoadTakesTheLoadSecondsOfUnscaledTimeAndAnswersLater) {
    t.world().time().timeScale = 0;  // a paused game still loads ads
    auto r = LoadRewarded();
    EXPECT_FALSE(r->done) << "never inside the call";
    // 0.9 s is short of the 1 s load and 1.1 s is past it, so the pair brackets the moment of the
    // answer.
    t.StepSeconds(0.9f);
    EXPECT_FALSE(r->done);
    t.StepSeconds(0.2f);
    ASSERT_TRUE(r->done);
    ASSERT_TRUE(r->ad);
    EXPECT_FALSE(r->error);
    EXPECT_TRUE(r->ad->CanShowAd());
    EXPECT_FALSE(ads::SimulatedAdOnScreen());
}

TEST_F(SimulatedAds, FailedLoadsCarryACodeAndAClearMessage) {
    struct Case {
        const char* key;
        const char* value;
        std::string unit;
        int code;
        const char* message;
    };
    for (const Case& c : {Case{"adsFill", "0", "unit-r", ads::kNoFill, "No fill."},
                          Case{"adsNetwork", "off", "unit-r", ads::kNetworkError, "Network"},
                          Case{"adsFill", "1", "", ads::kInvalidRequest, "unit id"},
                          Case{"ads", "", "unit-r", ads::kInternalError, "not supported"}}) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // A fresh world for each case keeps one case's setting from leaking into the next. It must
        // be made current, or the load would run against the fixture's world.
        test::TestWorld w{0.05f};
        w.settings().Set("ads", "simulated");
        // Set after "simulated" on purpose: the case whose key is "ads" replaces that value.
        w.settings().Set(c.key, c.value);
        w.world().MakeCurrent();
        bool done = false;
        std::optional<ads::AdError> error;
        ads::RewardedAd::Load(c.unit, {}, [&](auto ad, const ads::AdError* e) {
            done = true;
            EXPECT_FALSE(ad);
            if (e) error = *e;
        });
        EXPECT_FALSE(done);
        ASSERT_TRUE(w.StepUntil([&] { return done; }, 100));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, c.code);
        EXPECT_NE(error->message.find(c.message), std::string::npos) << error->message;
    }
}

// At a rate of 0.3, 200 loads should fill about 60 times with a standard deviation near 6.5. The
// limits 30 and 90 lie more than four deviations away, so chance alone will hardly fail it.
TEST_F(SimulatedAds, FillRateDecidesHowManyLoadsFill) {
    t.settings().Set("adsFill", "0.3");
    t.settings().Set("adsLoadSeconds", "0");
    int filled = 0, noFill = 0;
    for (int i = 0; i < 200; ++i)
        ads::InterstitialAd::Load("unit-i", {}, [&](auto ad, const ads::AdError* e) {
            if (ad) ++filled;
            if (e && e->code == ads::kNoFill) ++noFill;
        });
    t.Step(2);
    // Each load must end in exactly one of the two ways; another error code or a missing answer
    // makes the sum fall short.
    EXPECT_EQ(filled + noFill, 200);
    EXPECT_GT(filled, 30);
    EXPECT_LT(filled, 90);
}

TEST_F(SimulatedAds, ProviderAndNetworkFollowTheSettings) {
    t.settings().Set("ads", "");
    EXPECT_FALSE(ads::ProviderSupportsAds());
    t.settings().Set("ads", "simulated");
    EXPECT_TRUE(ads::ProviderSupportsAds());
    EXPECT_TRUE(ads::NetworkReachable());
    t.settings().Set("adsNetwork", "off");
    EXPECT_FALSE(ads::NetworkReachable());
}

TEST_F(SimulatedAds, InitializeCompletesOnALaterFrame) {
    int completed = 0;
    ads::Initialize([&] { ++completed; });
    EXPECT_EQ(completed, 0);
    t.Step();
    EXPECT_EQ(completed, 1);
    // Further frames show that the callback runs once and is not repeated.
    t.Step(3);
    EXPECT_EQ(completed, 1);
}

TEST_F(SimulatedAds, RewardComesOnlyWhenTheCountdownEndsAndCloseIsRaisedTheNextFrame) {
    auto ad = LoadedRewarded();
    ASSERT_TRUE(ad);
    int rewards = 0, closed = 0, failed = 0;
    ad->OnAdFullScreenContentClosed.Subscribe(this, [&] { ++closed; });
    ad->OnAdFullScreenContentFailed.Subscribe(this, [&](const ads::AdError&) { ++failed; });
    ad->Show([&](const ads::AdReward& reward) {
        ++rewards;
        EXPECT_GT(reward.amount, 0);
    });
    EXPECT_FALSE(ad->CanShowAd()) << "an ad shows once";
    EXPECT_TRUE(ads::SimulatedAdOnScreen());
    EXPECT_EQ(Countdown(), "Recompensa em 5 s");
    EXPECT_TRUE(t.world().Find("AnuncioSimulado/Titulo"));

    // The countdown rounds up: after 4.5 s there is 0.5 s left, shown as 1. The next 0.6 s brings
    // the total to 5.1 s, past the end, and the reward is paid.
    t.StepSeconds(4.5f);
    EXPECT_EQ(rewards, 0);
    EXPECT_EQ(Countdown(), "Recompensa em 1 s");
    t.StepSeconds(0.6f);
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(closed, 0) << "the reward comes before closing; the player still closes the ad";
    EXPECT_TRUE(ads::SimulatedAdOnScreen());

    ASSERT_TRUE(Fechar());
    ASSERT_TRUE(Fechar()->Press());
    EXPECT_FALSE(ads::SimulatedAdOnScreen());
    EXPECT_EQ(closed, 0) << "not inside the click";
    t.Step();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(t.world().Find("AnuncioSimulado"));
    // Ten more frames would reveal a reward or a close event raised a second time.
    t.Step(10);
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(failed, 0);
}

TEST_F(SimulatedAds, ClosingBeforeTheCountdownEndsEarnsNothing) {
    auto ad = LoadedRewarded();
    ASSERT_TRUE(ad);
    int rewards = 0, closed = 0;
    ad->OnAdFullScreenContentClosed.Subscribe(this, [&] { ++closed; });
    ad->Show([&](const ads::AdReward&) { ++rewards; });
    t.StepSeconds(2);
    ASSERT_TRUE(Fechar()->Press());
    // 2 s and 6 s add up to 8 s, well past the 5 s countdown, so a countdown still running after
    // the close would pay here.
    t.StepSeconds(6);
    EXPECT_EQ(rewards, 0);
    EXPECT_EQ(closed, 1);
}

TEST_F(SimulatedAds, ShowingTwiceRaisesFailedOnALaterFrame) {
    auto ad = LoadedRewarded();
    ASSERT_TRUE(ad);
    std::optional<ads::AdError> failed;
    ad->OnAdFullScreenContentFailed.Subscribe(this, [&](const ads::AdError& e) { failed = e; });
    ad->Show(nullptr);
    ad->Show(nullptr);
    EXPECT_FALSE(failed) << "not inside the call";
    t.Step();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->code, ads::kNotReady);
    int overlays = 0;
    // Counts the root objects because Find gives back a single object and could not reveal a
    // second overlay. Each comparison adds 0 or 1.
    for (GameObject* root : t.world().RootObjects()) overlays += root->name == "AnuncioSimulado";
    EXPECT_EQ(overlays, 1);
}

// Destroy comes 1 s into the countdown, and the 6 s stepped later go past its end. Neither the
// reward nor any event may arrive, not even for a Show on the destroyed ad.
TEST_F(SimulatedAds, ADestroyedAdRaisesNothingAnyMore) {
    auto ad = LoadedRewarded();
    ASSERT_TRUE(ad);
    int events = 0, rewards = 0;
    ad->OnAdFullScreenContentClosed.Subscribe(this, [&] { ++events; });
    ad->OnAdFullScreenContentFailed.Subscribe(this, [&](const ads::AdError&) { ++events; });
    ad->Show([&](const ads::AdReward&) { ++rewards; });
    t.StepSeconds(1);
    ad->Destroy();
    EXPECT_FALSE(ad->CanShowAd());
    t.Step();
    EXPECT_FALSE(ads::SimulatedAdOnScreen()) << "the overlay goes with the ad";
    ad->Show(nullptr);  // too late: no failed event either
    t.StepSeconds(6);
    EXPECT_EQ(events, 0);
    EXPECT_EQ(rewards, 0);
}

TEST_F(SimulatedAds, TheReleasedHandleStillPaysItsReward) {
    int rewards = 0;
    {
        // The inner scope drops the test's only handle while the ad is showing, so something else
        // has to keep the ad alive until the reward. `rewards` sits outside the scope because the
        // callback still writes to it.
        auto ad = LoadedRewarded();
        ASSERT_TRUE(ad);
        ad->Show([&](const ads::AdReward&) { ++rewards; });
    }  // the game let go of the handle while the ad is up
    t.StepSeconds(5.5f);
    EXPECT_EQ(rewards, 1);
    ASSERT_TRUE(Fechar()->Press());
    t.Step(2);
    EXPECT_FALSE(ads::SimulatedAdOnScreen());
}

TEST_F(SimulatedAds, InterstitialCountsDownAndClosesAtAnyTime) {
    t.settings().Set("adsLoadSeconds", "0");
    std::shared_ptr<ads::InterstitialAd> ad;
    ads::InterstitialAd::Load("unit-i", {}, [&](auto loaded, const ads::AdError*) { ad = loaded; });
    t.Step();
    ASSERT_TRUE(ad);
    int closed = 0;
    ad->OnAdFullScreenContentClosed.Subscribe(this, [&] { ++closed; });
    ad->Show();
    EXPECT_EQ(Countdown(), "Anúncio termina em 5 s");
    // One frame into the 5 s countdown is enough to close: an interstitial has no reward to wait
    // for.
    t.Step();
    ASSERT_TRUE(Fechar()->Press());
    t.Step();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(ad->CanShowAd());
}

TEST_F(SimulatedAds, OverlaySurvivesSceneChangesAndEatsTouches) {
    int scenes = 0;
    t.world().RegisterScene("A", [&](World&) { ++scenes; });
    t.world().RegisterScene("B", [&](World& w) {
        ++scenes;
        Transform* canvas = &CreateCanvas(w, "Hud", 100)->transform();
        CreateButton(canvas, "Under", "X");  // stretched over the whole screen
    });
    t.world().LoadSceneNow("A");
    auto ad = LoadedRewarded();
    ASSERT_TRUE(ad);
    ad->Show(nullptr);
    // The ad was shown in scene A, so it has to outlive the loading of B, which brings the button
    // it must cover.
    t.world().LoadSceneNow("B");
    t.Step();
    EXPECT_TRUE(ads::SimulatedAdOnScreen());
    ASSERT_TRUE(t.world().Find("AnuncioSimulado"));

    int underClicks = 0;
    t.world().Find("Hud/Under")->GetComponent<Button>()->onClick.Subscribe(this, [&] {
        ++underClicks;
    });
    // Press and release go into separate frames, so that the interface sees the button held for a
    // frame before it is let go.
    auto click = [&](Vector2 at) {
        t.input().QueueMouseMove(at);
        t.input().QueueMouseButton(0, true);
        t.Step();
        t.input().QueueMouseButton(0, false);
        t.Step();
    };
    click({640, 360});
    EXPECT_EQ(underClicks, 0) << "the ad covers the game's buttons";
    // The rectangle is taken before the click, as the button disappears with the overlay.
    UIRect close = Rect(*Fechar())->screenRect();
    click({close.x + close.w / 2, close.y + close.h / 2});
    EXPECT_FALSE(ads::SimulatedAdOnScreen()) << "the close button works by touch";
    t.Step();
    // The same point as the first click. That it now reaches the button proves the ad, not a wrong
    // position, stopped the earlier one.
    click({640, 360});
    EXPECT_EQ(underClicks, 1);
}

}  // namespace
}  // namespace boleia

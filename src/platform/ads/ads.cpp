// The ads SDK entry points: picks the provider from the settings and keeps the ad handles.
#include "platform/ads/ads.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/ads/ads_internal.h"
#include "platform/core/log.h"
#include "platform/store/settings.h"

namespace boleia::ads {
namespace detail {

// [SECTION] Settings
std::string Setting(const char* key, const char* def) {
    World* world = World::Current();
    // With no running world or no settings every lookup gives its default, so NetworkReachable
    // then answers true.
    if (!world || !world->settings) return def;
    return world->settings->Get(key, def);
}

double SettingNumber(const char* key, double def, double min, double max) {
    std::string text = Setting(key, "");
    // An unset and an empty setting look the same here, and both take the default without a
    // warning.
    if (text.empty()) return def;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // The whole text must be a finite number: "abc" stops at its start, "0.3x" stops at the x, and
    // "inf" parses but is refused.
    if (end == text.c_str() || *end != '\0' || !std::isfinite(value)) {
        Log::Warning(std::string("[ADS] setting ") + key + " is not a number; using the default");
        return def;
    }
    // Only a value read from the settings is clamped: a fill of 5 with the range 0 to 1 becomes 1.
    return std::clamp(value, min, max);
}

bool SimulatedSelected() {
    return Setting(SettingKeys::kAdsProvider, "") == "simulated";
}

// [SECTION] Providers
void LoadState(AdKind kind, const std::string& unitId, StateCallback done) {
    World* world = World::Current();
    // The callback is delivered by a world's scheduler, so without a world done is never called.
    if (!world) {
        Log::Error("[ADS] an ad was requested with no running world; nothing will answer");
        return;
    }
    auto scheduler = Scheduler::Of(*world);
    // Queues the error for a later frame, so done does not run inside the caller's own Load. The
    // lambda owns the error, and the pointer given to done is good only during that call.
    auto fail = [&](int code, std::string message) {
        scheduler->NextFrame(
            [done, error = AdError{code, std::move(message)}] { done(nullptr, &error); });
    };
    // The provider is checked before the id and the network, so without the simulated one even an
    // empty id reports kInternalError.
    if (!SimulatedSelected()) {
        fail(kInternalError, "Ads are not supported on this platform.");
        return;
    }
    if (unitId.empty()) {
        fail(kInvalidRequest, "Invalid request: the ad unit id is empty.");
        return;
    }
    if (!NetworkReachable()) {
        fail(kNetworkError, "Network error: no connection.");
        return;
    }
    // Delay and fill are read when the load is requested; changing the settings later does not
    // alter a load already waiting.
    double seconds = SettingNumber(SettingKeys::kAdsLoadSeconds, 1, 0, 3600);
    double fill = SettingNumber(SettingKeys::kAdsFill, 1, 0, 1);
    scheduler->AfterUnscaled(seconds, [done, kind, unitId, fill, scheduler] {
        // The world is asked of the scheduler at delivery and may be null by then, in which case a
        // fill between 0 and 1 counts as no fill. With a fill of 0.3, a draw of 0.25 loads the ad
        // and one of 0.4 does not.
        World* w = scheduler->world();
        // A fill of 1 (or 0) needs no draw, so seeded runs without ads stay as they were.
        bool filled = fill >= 1 || (fill > 0 && w && w->random().value() < fill);
        if (!filled) {
            AdError error{kNoFill, "No fill."};
            done(nullptr, &error);
            return;
        }
        auto state = std::make_shared<AdState>();
        state->kind = kind;
        state->unitId = unitId;
        state->simulated = true;
        // The state keeps the scheduler of the world that loaded it, and CanShow turns false once
        // that scheduler has lost its world.
        state->scheduler = scheduler;
        done(state, nullptr);
    });
}

void ShowState(const std::shared_ptr<AdState>& state, std::function<void(const AdReward&)> reward) {
    if (!state->CanShow()) {
        // Destroyed is tested first, so an ad both shown and destroyed is described as destroyed.
        // The last text is left for an ad whose scheduler is missing or no longer alive.
        std::string why = state->destroyed ? "The ad was destroyed."
                          : state->shown   ? "The ad has already been shown."
                                           : "The ad is not ready to be shown.";
        // An ad whose world is gone has nobody left to tell.
        state->RaiseFailedLater({kNotReady, why});
        return;
    }
    // Set before anything is displayed, so each ad gets one attempt and a second Show fails as
    // already shown.
    state->shown = true;
    if (!state->simulated) {
        state->RaiseFailedLater({kInternalError, "Ads are not supported on this platform."});
        return;
    }
    ShowSimulatedOverlay(state, std::move(reward));
}

}  // namespace detail

// [SECTION] SDK-wide calls
bool ProviderSupportsAds() {
    return detail::SimulatedSelected();
}

bool NetworkReachable() {
    // Only the exact value "off" means no network; any other text counts as reachable.
    return detail::Setting(SettingKeys::kAdsNetwork, "on") != "off";
}

void Initialize(std::function<void()> onComplete) {
    World* world = World::Current();
    if (!world) {
        Log::Error("[ADS] Initialize needs a running world");
        return;
    }
    // Both providers finish at once; the platform's simply has nothing to offer afterwards.
    detail::Scheduler::Of(*world)->NextFrame([done = std::move(onComplete)] {
        // Calling an empty std::function would throw, so a caller may pass none.
        if (done) done();
    });
}

// The game's own unit ids unless the operator sets others; an empty id fails the load.
std::string RewardedUnitId() {
    return detail::Setting(SettingKeys::kAdsRewardedUnitId, "boleia-rewarded");
}

std::string InterstitialUnitId() {
    return detail::Setting(SettingKeys::kAdsInterstitialUnitId, "boleia-interstitial");
}

bool SimulatedAdOnScreen() {
    World* world = World::Current();
    return world && detail::SimulatedOverlayOnScreen(*world);
}

// [SECTION] RewardedAd
RewardedAd::RewardedAd(std::shared_ptr<detail::AdState> state) : state_(std::move(state)) {}
RewardedAd::~RewardedAd() = default;

// Wraps the caller's callback so that the provider's state becomes a public handle. On failure the
// caller gets a null ad and the error, on success the ad and a null error.
void RewardedAd::Load(const std::string& unitId, const AdRequest&, LoadCallback done) {
    detail::LoadState(
        detail::AdKind::Rewarded, unitId,
        [done = std::move(done)](std::shared_ptr<detail::AdState> state, const AdError* error) {
            if (!state) {
                if (done) done(nullptr, error);
                return;
            }
            auto ad = std::make_shared<RewardedAd>(state);
            // The ad owns its state, and the state refers back weakly; two strong references would
            // keep both alive for good. The link is made before done runs, so a Show called inside
            // the callback already has a handle to raise events on.
            state->rewarded = ad;
            if (done) done(ad, nullptr);
        });
}

bool RewardedAd::CanShowAd() const {
    return state_->CanShow();
}

void RewardedAd::Show(std::function<void(const AdReward&)> onReward) {
    // A refusal does not return to the caller here; ShowState reports it through the failed event
    // on a later frame.
    detail::ShowState(state_, std::move(onReward));
}

void RewardedAd::Destroy() {
    // Only sets a flag in the shared state, which pending callbacks may still hold. From then on
    // CanShow is false.
    state_->destroyed = true;
}

// [SECTION] InterstitialAd
InterstitialAd::InterstitialAd(std::shared_ptr<detail::AdState> state) : state_(std::move(state)) {}
InterstitialAd::~InterstitialAd() = default;

// Same path as the rewarded load, but the state is linked through its interstitial handle.
void InterstitialAd::Load(const std::string& unitId, const AdRequest&, LoadCallback done) {
    detail::LoadState(
        detail::AdKind::Interstitial, unitId,
        [done = std::move(done)](std::shared_ptr<detail::AdState> state, const AdError* error) {
            if (!state) {
                if (done) done(nullptr, error);
                return;
            }
            auto ad = std::make_shared<InterstitialAd>(state);
            state->interstitial = ad;
            if (done) done(ad, nullptr);
        });
}

bool InterstitialAd::CanShowAd() const {
    return state_->CanShow();
}

void InterstitialAd::Show() {
    // An interstitial earns nothing, so the reward callback is empty.
    detail::ShowState(state_, nullptr);
}

void InterstitialAd::Destroy() {
    state_->destroyed = true;
}

}  // namespace boleia::ads

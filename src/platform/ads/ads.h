// The mobile ads SDK as the game sees it: initialise, rewarded and interstitial ads with their
// load callbacks, show, and the full-screen closed and failed events.
//
// The provider comes from the setting "ads" of World::Current(): "simulated" picks the simulated
// provider (a full-screen canvas "AnuncioSimulado" with a countdown and a "Fechar" button, which
// stands in for a phone's SDK); anything else the platform's own, which on desktop Linux supports
// no ads (every load fails, nothing is shown).
//
// Every callback and event runs on the main thread (through the world's dispatcher), never inside
// the call that caused it. Simulated timing runs on the current world's unscaled time, so tests
// advance it with frames.
//
// Settings (defaults): ads (""), adsFill (1 = every load fills; 0.3 = 30 %), adsLoadSeconds (1),
// adsDurationSeconds (5), adsNetwork ("on"; "off" = no network), adsRewardedUnit,
// adsInterstitialUnit.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/event.h"

namespace boleia::ads {

struct AdError {
    int code = 0;  // kNoFill for "No fill."
    std::string message;
};
constexpr int kNoFill = 3;
constexpr int kInternalError = 0;   // the platform cannot serve ads at all
constexpr int kInvalidRequest = 1;  // empty unit id, or no world to run on
constexpr int kNetworkError = 2;    // "adsNetwork" = "off"
constexpr int kNotReady = 4;        // shown twice, destroyed, or never loaded

struct AdReward {
    std::string type;
    double amount = 0;
};
struct AdRequest {};

bool ProviderSupportsAds();  // the current world's provider can show ads at all
bool NetworkReachable();     // false when "adsNetwork" = "off"
// onComplete on the main thread, a frame later; may be called more than once.
void Initialize(std::function<void()> onComplete);
std::string RewardedUnitId();      // setting "adsRewardedUnit"
std::string InterstitialUnitId();  // setting "adsInterstitialUnit"

namespace detail {
struct AdState;  // per-ad state shared with the provider's pending callbacks
}

class RewardedAd {
public:
    using LoadCallback = std::function<void(std::shared_ptr<RewardedAd> ad, const AdError* error)>;
    // done runs once, later, with the ad or with an error (then ad is null).
    static void Load(const std::string& unitId, const AdRequest& request, LoadCallback done);

    bool CanShowAd() const;  // loaded, never shown, not destroyed
    // onReward runs when the reward is earned (before the ad closes); an ad that cannot be
    // shown raises OnAdFullScreenContentFailed instead.
    void Show(std::function<void(const AdReward&)> onReward);
    Event<> OnAdFullScreenContentClosed;
    Event<const AdError&> OnAdFullScreenContentFailed;
    void Destroy();  // no callback or event of this ad runs after this
    BOLEIA_RECORD(CanShowAd())

    explicit RewardedAd(std::shared_ptr<detail::AdState> state);
    ~RewardedAd();

private:
    std::shared_ptr<detail::AdState> state_;
};

class InterstitialAd {
public:
    using LoadCallback =
        std::function<void(std::shared_ptr<InterstitialAd> ad, const AdError* error)>;
    static void Load(const std::string& unitId, const AdRequest& request, LoadCallback done);

    bool CanShowAd() const;
    void Show();
    Event<> OnAdFullScreenContentClosed;
    Event<const AdError&> OnAdFullScreenContentFailed;
    void Destroy();
    BOLEIA_RECORD(CanShowAd())

    explicit InterstitialAd(std::shared_ptr<detail::AdState> state);
    ~InterstitialAd();

private:
    std::shared_ptr<detail::AdState> state_;
};

bool SimulatedAdOnScreen();  // a simulated ad covers the screen now; scans every object

}  // namespace boleia::ads

// AdManager: the game's one rewarded ad, kept loaded in advance and shown by whoever grants a
// reward (doubling a freight pay, emergency fuel). Its ad state is class-wide, so every scene
// and every instance share it; the component only starts the SDK when it first runs.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/ads/ads.h"
#include "platform/core/world.h"

namespace boleia {

class AdManager : public Behaviour {
public:
    using LocalClock = std::chrono::system_clock;

    bool disableAds = false;  // scene switch; copied into DISABLE_AD when the component first runs

    static inline bool DISABLE_AD = false;
    static inline std::shared_ptr<ads::RewardedAd> rewardedAd;
    static inline LocalClock::time_point InterLastTime = LocalClock::time_point::min();
    // Ad units; read from the settings "adsRewardedUnit" / "adsInterstitialUnit" when used.
    static std::string PREMIADO();
    static std::string InterID();

    // The local clock that measures the interstitial interval; tests replace it.
    static inline std::function<LocalClock::time_point()> Now = [] { return LocalClock::now(); };

    static bool DeviceSupportAD();
    static bool HasNetwork();
    static bool IsRewardedReady();
    static void LoadRewarded();
    static void ShowRewarded(std::function<void()> onReward);

    // Forgets the class-wide state (held ad, switch, last interstitial, clock), which would
    // otherwise outlive a test's world.
    static void ResetClassState();

    void Start() override;

    BOLEIA_FIELDS(AdManager, disableAds, DISABLE_AD, rewardedAd, InterLastTime, PREMIADO(),
                  InterID())
};

}  // namespace boleia

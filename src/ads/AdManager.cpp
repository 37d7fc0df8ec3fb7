// AdManager: the class-wide rewarded ad — start the SDK, keep one ad loaded, show it for a reward.
#include "ads/AdManager.h"

#include "ads/CallInterOnStart.h"
#include "platform/core/log.h"

namespace boleia {

std::string AdManager::PREMIADO() {
    return ads::RewardedUnitId();
}

std::string AdManager::InterID() {
    return ads::InterstitialUnitId();
}

bool AdManager::DeviceSupportAD() {
    if (DISABLE_AD) return false;
    // Phones serve ads; on the desktop only the simulated provider stands in for one.
    return ads::ProviderSupportsAds();
}

bool AdManager::HasNetwork() {
    return ads::NetworkReachable();
}

bool AdManager::IsRewardedReady() {
    return rewardedAd && rewardedAd->CanShowAd();
}

void AdManager::LoadRewarded() {
    if (!DeviceSupportAD() || !HasNetwork()) return;
    ads::RewardedAd::Load(PREMIADO(), ads::AdRequest{},
                          [](std::shared_ptr<ads::RewardedAd> ad, const ads::AdError* error) {
                              if (error || !ad) {
                                  Log::Warning(std::string("Erro ao carregar rewarded: ") +
                                               (error ? error->message : "sem anúncio"));
                                  return;
                              }
                              Log::Info("Rewarded carregado");
                              // The one it replaces can no longer be reached: let the SDK
                              // free it.
                              if (rewardedAd && rewardedAd != ad) rewardedAd->Destroy();
                              rewardedAd = std::move(ad);
                          });
}

void AdManager::ShowRewarded(std::function<void()> onReward) {
    if (rewardedAd) {
        auto ad = std::move(rewardedAd);
        rewardedAd.reset();
        ad->Show([onReward = std::move(onReward)](const ads::AdReward&) {
            Log::Info("Reward recebido");
            if (onReward) onReward();
        });
    } else {
        Log::Info("Rewarded não carregado");
    }
    LoadRewarded();
}

void AdManager::ResetClassState() {
    if (rewardedAd) rewardedAd->Destroy();
    rewardedAd.reset();
    DISABLE_AD = false;
    InterLastTime = LocalClock::time_point::min();
    Now = [] { return LocalClock::now(); };
    CallInterOnStart::instancia.reset();
}

void AdManager::Start() {
    DISABLE_AD = disableAds;
    if (DeviceSupportAD()) ads::Initialize([] { LoadRewarded(); });
}

}  // namespace boleia

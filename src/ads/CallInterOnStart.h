// CallInterOnStart: shows one interstitial when the game starts, at most once per interval
// measured on the local clock across scenes and instances. One live instance per process.
#pragma once

#include <memory>

#include "platform/ads/ads.h"
#include "platform/core/world.h"

namespace boleia {

class CallInterOnStart : public Behaviour {
public:
    static inline Ref<CallInterOnStart> instancia;

    bool showOnStart = true;
    float minIntervalSeconds = 30;
    bool isShowing = false;  // an interstitial is loading or on screen
    std::shared_ptr<ads::InterstitialAd> interstitialAd;

    void ShowInter();  // also bound to scene buttons

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    BOLEIA_FIELDS(CallInterOnStart, instancia, showOnStart, minIntervalSeconds, isShowing,
                  interstitialAd)

private:
    void Release();  // destroys the held interstitial
};

}  // namespace boleia

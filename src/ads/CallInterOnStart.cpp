// CallInterOnStart: the start-up interstitial, kept to one live instance and one ad per interval.
#include "ads/CallInterOnStart.h"

#include <chrono>

#include "ads/AdManager.h"

namespace boleia {

void CallInterOnStart::Awake() {
    if (CallInterOnStart* live = instancia.get(); live && live != this) {
        Destroy(&gameObject());
        return;
    }
    instancia = this;
    // Only a root object can outlive its scene; the boot scene places this one at the root.
    if (!transform().parent()) world().DontDestroyOnLoad(&gameObject());
}

void CallInterOnStart::Start() {
    // A copy that lost to the live instance is still around until the frame ends.
    if (instancia.get() != this) return;
    if (showOnStart) ShowInter();
}

void CallInterOnStart::ShowInter() {
    if (isShowing || !AdManager::DeviceSupportAD() || !AdManager::HasNetwork()) return;
    if (AdManager::InterLastTime != AdManager::LocalClock::time_point::min()) {
        std::chrono::duration<double> since = AdManager::Now() - AdManager::InterLastTime;
        if (since.count() < double(minIntervalSeconds)) return;
    }
    isShowing = true;
    ads::InterstitialAd::Load(
        AdManager::InterID(), ads::AdRequest{},
        [self = Ref<CallInterOnStart>(this)](std::shared_ptr<ads::InterstitialAd> ad,
                                             const ads::AdError* error) {
            CallInterOnStart* me = self.get();
            if (!me) {  // gone while it loaded: nobody will show or free it
                if (ad) ad->Destroy();
                return;
            }
            if (error || !ad) {
                me->isShowing = false;
                return;
            }
            me->interstitialAd = ad;
            auto finished = [self] {
                if (CallInterOnStart* owner = self.get()) {
                    owner->Release();
                    owner->isShowing = false;
                }
            };
            ad->OnAdFullScreenContentClosed.Subscribe(me, finished);
            ad->OnAdFullScreenContentFailed.Subscribe(
                me, [finished](const ads::AdError&) { finished(); });
            ad->Show();
            AdManager::InterLastTime = AdManager::Now();
        });
}

void CallInterOnStart::Release() {
    if (!interstitialAd) return;
    interstitialAd->OnAdFullScreenContentClosed.UnsubscribeAll(this);
    interstitialAd->OnAdFullScreenContentFailed.UnsubscribeAll(this);
    interstitialAd->Destroy();
    interstitialAd.reset();
}

void CallInterOnStart::OnDestroy() {
    Release();
    isShowing = false;
    if (instancia.get() == this) instancia.reset();
}

}  // namespace boleia

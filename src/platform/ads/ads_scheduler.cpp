// The ads layer's per-world scheduler: SDK results reach the main thread on a later frame.
#include <algorithm>

#include "platform/ads/ads_internal.h"

namespace boleia::ads::detail {
namespace {

class AdsSystem : public WorldSystem {
public:
    explicit AdsSystem(World& world) : scheduler(std::make_shared<Scheduler>(world)) {}
    ~AdsSystem() override { scheduler->Detach(); }
    void BeginFrame(World&) override { scheduler->Tick(); }
    std::shared_ptr<Scheduler> scheduler;
};

}  // namespace

std::shared_ptr<Scheduler> Scheduler::Of(World& world) {
    if (auto* system = world.GetSystem<AdsSystem>()) return system->scheduler;
    return world.AddSystem(std::make_unique<AdsSystem>(world))->scheduler;
}

void Scheduler::NextFrame(std::function<void()> work) {
    AfterUnscaled(0, std::move(work));
}

void Scheduler::AfterUnscaled(double seconds, std::function<void()> work) {
    if (!world_) return;
    const Time& t = world_->time();
    entries_.push_back({t.frameCount, t.unscaledTime + std::max(0.0, seconds), std::move(work)});
}

void Scheduler::Tick() {
    if (!world_ || entries_.empty()) return;
    const Time& t = world_->time();
    // Hand over in queue order; the dispatcher runs them after this frame's Update.
    std::vector<Entry> keep;
    for (Entry& e : entries_) {
        if (e.afterFrame < t.frameCount && e.due <= t.unscaledTime + 1e-9)
            world_->dispatcher().Post(std::move(e.work));
        else
            keep.push_back(std::move(e));
    }
    entries_ = std::move(keep);
}

void Scheduler::Detach() {
    world_ = nullptr;
    entries_.clear();
}

void AdState::RaiseClosedLater() {
    if (!scheduler) return;
    scheduler->NextFrame([self = shared_from_this()] {
        if (self->destroyed) return;
        // The handle is held while its event runs: a handler may drop the last reference.
        if (auto ad = self->rewarded.lock()) ad->OnAdFullScreenContentClosed.Invoke();
        if (auto ad = self->interstitial.lock()) ad->OnAdFullScreenContentClosed.Invoke();
    });
}

void AdState::RaiseFailedLater(AdError error) {
    if (!scheduler) return;
    scheduler->NextFrame([self = shared_from_this(), error = std::move(error)] {
        if (self->destroyed) return;
        if (auto ad = self->rewarded.lock()) ad->OnAdFullScreenContentFailed.Invoke(error);
        if (auto ad = self->interstitial.lock()) ad->OnAdFullScreenContentFailed.Invoke(error);
    });
}

}  // namespace boleia::ads::detail

// Inside the ads layer: the state an ad shares with its provider's pending callbacks, the
// per-world scheduler that delivers them on later frames, and the two providers.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/ads.h"
#include "platform/core/world.h"

namespace boleia::ads::detail {

// Runs work on the main thread of one world, never in the frame (or the call) that queued it:
// due work is handed to the world's dispatcher at the start of a later frame, so it runs in that
// frame's completion phase. Dies with its world; work queued then is dropped.
class Scheduler {
public:
    static std::shared_ptr<Scheduler> Of(World& world);  // adds the world's one if missing

    void NextFrame(std::function<void()> work);
    void AfterUnscaled(double seconds, std::function<void()> work);  // world's real time
    bool alive() const { return world_ != nullptr; }
    World* world() const { return world_; }

    // Frame hook (the ads system's BeginFrame) and the world's end.
    void Tick();
    void Detach();
    explicit Scheduler(World& world) : world_(&world) {}

private:
    struct Entry {
        int64_t afterFrame;  // runs in a frame later than this one
        double due;          // and once the unscaled clock reached this
        std::function<void()> work;
    };
    World* world_;
    std::vector<Entry> entries_;
};

enum class AdKind { Rewarded, Interstitial };

struct AdState : std::enable_shared_from_this<AdState> {
    AdKind kind = AdKind::Rewarded;
    std::string unitId;
    bool simulated = false;  // served by the simulated provider (the platform's serves none)
    bool shown = false;
    bool destroyed = false;
    std::shared_ptr<Scheduler> scheduler;
    std::weak_ptr<RewardedAd> rewarded;  // the handle, to raise its events; may be gone
    std::weak_ptr<InterstitialAd> interstitial;

    bool CanShow() const { return !shown && !destroyed && scheduler && scheduler->alive(); }
    // Raise the handle's events on a later frame, unless the ad is destroyed by then.
    void RaiseClosedLater();
    void RaiseFailedLater(AdError error);
};

// Settings of the current world, with their defaults.
std::string Setting(const char* key, const char* def);
double SettingNumber(const char* key, double def, double min, double max);
bool SimulatedSelected();  // setting "ads" = "simulated"

// Load through the provider the current world picks; done gets the new state or an error.
using StateCallback = std::function<void(std::shared_ptr<AdState>, const AdError*)>;
void LoadState(AdKind kind, const std::string& unitId, StateCallback done);
// Show a loaded ad; reward runs when a rewarded ad's countdown has ended.
void ShowState(const std::shared_ptr<AdState>& state, std::function<void(const AdReward&)> reward);

// The simulated provider's full-screen overlay.
void ShowSimulatedOverlay(const std::shared_ptr<AdState>& state,
                          std::function<void(const AdReward&)> reward);
bool SimulatedOverlayOnScreen(World& world);

}  // namespace boleia::ads::detail

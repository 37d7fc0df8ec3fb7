// TestWorld: a headless world for behaviour tests — fixed frame time, seeded random, a
// fresh temporary data folder with its store, input and UI systems, and a clean log.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/store/settings.h"
#include "platform/store/store.h"
#include "platform/ui/ui_system.h"

namespace boleia::test {

// A folder under the system's temp dir, removed when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

class TestWorld {
public:
    explicit TestWorld(float frameSeconds = 1.f / 60.f, uint64_t seed = 1);
    ~TestWorld();

    World& world() { return *world_; }
    Store& store() { return *store_; }
    Input& input() { return *input_; }
    Settings& settings() { return settings_; }
    const std::filesystem::path& dataDir() const { return dir_.path(); }

    void Step(int frames = 1);
    void StepSeconds(float seconds);
    // Steps until the condition holds or maxFrames pass; returns whether it held.
    template <class F>
    bool StepUntil(F&& condition, int maxFrames = 600) {
        for (int i = 0; i < maxFrames; ++i) {
            if (condition()) return true;
            Step();
        }
        return condition();
    }
    // A new store read back from disk, as the next run of the game would see it.
    std::unique_ptr<Store> ReopenStore() const;
    // Replaces the live store by one read from disk (a "restart" keeping the data folder).
    void RestartStore();

private:
    TempDir dir_;
    float frameSeconds_;
    std::unique_ptr<Store> store_;
    Settings settings_;
    std::unique_ptr<World> world_;
    Input* input_ = nullptr;
};

// Steps `t` until `done` holds or `seconds` of real time pass (network answers and downloads take
// real time).
template <class F>
bool StepUntilReal(TestWorld& t, F&& done, double seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        t.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

}  // namespace boleia::test

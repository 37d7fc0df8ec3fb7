// TestWorld: headless world set-up shared by the test binaries.
#include "test_world.h"

#include <unistd.h>
#include <atomic>

namespace boleia::test {

// The process id plus a per-process counter keeps parallel binaries and several worlds in one test
// apart; leftovers under a reused id are removed first.
TempDir::TempDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("boleia-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

TestWorld::TestWorld(float frameSeconds, uint64_t seed) : frameSeconds_(frameSeconds) {
    Log::Clear();
    store_ = std::make_unique<Store>(dir_.path());
    world_ = std::make_unique<World>();
    world_->store = store_.get();
    world_->settings = &settings_;
    world_->random().Seed(seed);
    input_ = world_->AddSystem(std::make_unique<Input>());
    UISystem::Of(*world_);
}

TestWorld::~TestWorld() {
    // The world holds a raw pointer to the store, so the world must go first.
    world_.reset();
    store_.reset();
}

void TestWorld::Step(int frames) {
    for (int i = 0; i < frames; ++i) world_->Frame(frameSeconds_);
}

void TestWorld::StepSeconds(float seconds) {
    // Rounds to the nearest frame: 0.5 s at 0.02 s is 25 steps. Anything under half a frame still
    // steps once.
    int frames = int(seconds / frameSeconds_ + 0.5f);
    Step(std::max(1, frames));
}

std::unique_ptr<Store> TestWorld::ReopenStore() const {
    return std::make_unique<Store>(dir_.path());
}

void TestWorld::RestartStore() {
    // The assignment destroys the old store, so the world's pointer must be renewed before the
    // next frame.
    store_ = std::make_unique<Store>(dir_.path());
    world_->store = store_.get();
}

}  // namespace boleia::test

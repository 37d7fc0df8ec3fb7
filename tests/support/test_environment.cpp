// Every test process runs without a display or a sound card: offscreen video and OpenAL's
// null device unless the caller chose otherwise (ctest's list-valued ENVIRONMENT property does
// not survive test discovery whole, so the binaries set their own defaults).
#include <cstdlib>

namespace {

const bool kEnvironmentSet = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();

}  // namespace

// The embedded services instance and the game's services client are process-wide: they stop
// after the last test, before the statics they use go.
#include <gtest/gtest.h>

#include "online/NimbusServices.h"
#include "platform/services/services.h"

namespace {

class StopServicesAfterTheTests : public ::testing::Environment {
public:
    void TearDown() override {
        boleia::online::ResetServices();
        boleia::services::StopEmbeddedServices();
    }
};

[[maybe_unused]] ::testing::Environment* const kStopServices =
    ::testing::AddGlobalTestEnvironment(new StopServicesAfterTheTests);

}  // namespace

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

// Script commands that wait: for game time to pass, or for a scene to be loaded.
#include "platform/automation/builtin_commands.h"
#include "platform/automation/script_driver.h"

namespace boleia::commands {

namespace {

// wait S
bool Wait(CommandCall& call) {
    const auto& w = call.words;
    double seconds = 0;
    if (!call.Need(1, "wait S")) return true;
    if (!ParseNumber(w[1], &seconds) || seconds < 0) return call.Fail("bad seconds '" + w[1] + "'");
    const Time& time = call.world.time();
    if (call.first) call.state.waitUntil = time.time + seconds;
    return !(time.time + 1e-9 < call.state.waitUntil);
}

// wait-scene NAME [S]: S in real (unscaled) seconds, so that a paused game still times out.
bool WaitScene(CommandCall& call) {
    const auto& w = call.words;
    if (call.argc() != 1 && call.argc() != 2) return call.Fail("usage: wait-scene NAME [S]");
    double timeout = 30;
    if (call.argc() == 2 && !ParseNumber(w[2], &timeout))
        return call.Fail("bad seconds '" + w[2] + "'");
    World& world = call.world;
    if (call.first) call.state.waitUntil = world.time().unscaledTime + timeout;
    if (SceneNameEquals(world.activeScene().name, w[1]) && !world.IsSceneLoadPending()) return true;
    if (world.time().unscaledTime >= call.state.waitUntil)
        return call.Fail("still in scene " + Quote(world.activeScene().name) + " after " +
                         w.back() + " s");
    return false;
}

}  // namespace

void RegisterWaitCommands() {
    RegisterCommand({"wait", "wait S", "waits S seconds of game time", Wait});
    RegisterCommand({"wait-scene", "wait-scene NAME [S]",
                     "waits until the scene NAME (any letter case) is loaded; fails after S real "
                     "seconds (default 30)",
                     WaitScene});
}

}  // namespace boleia::commands

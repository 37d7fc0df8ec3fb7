// Script commands that wait: for game time to pass, for a scene to be loaded, or for what an
// expect-… command checks to come true (its wait-… twin).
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

// The expectations that have a waiting twin, with the number of arguments each takes.
struct Twin {
    const char* expect;
    size_t args;
    const char* usage;
};
constexpr Twin kTwins[] = {
    {"expect-text", 2, "wait-text REF TEXT [S]"},
    {"expect-active", 2, "wait-active REF true|false [S]"},
    {"expect-exists", 1, "wait-exists REF [S]"},
    {"expect-missing", 1, "wait-missing REF [S]"},
    {"expect-field", 2, "wait-field REF VALUE [S]"},
    {"expect-pref", 2, "wait-pref KEY VALUE [S]"},
    {"expect-no-pref", 1, "wait-no-pref KEY [S]"},
    {"expect-log", 1, "wait-log TEXT [S]"},
};
constexpr double kTwinDefaultSeconds = 30;

// wait-X ARGS [S]: runs expect-X every frame until it holds; fails after S real seconds with
// what the expectation last found.
bool WaitFor(CommandCall& call, const Twin& twin) {
    const auto& w = call.words;
    const ScriptCommand* expect = FindCommand(twin.expect);
    if (!expect) return call.Fail(std::string("no command ") + twin.expect);
    double timeout = kTwinDefaultSeconds;
    if (call.argc() == twin.args + 1) {
        if (!ParseNumber(w.back(), &timeout) || timeout < 0)
            return call.Fail("bad seconds '" + w.back() + "'");
    } else if (call.argc() != twin.args) {
        return call.Fail(std::string("usage: ") + twin.usage);
    }
    World& world = call.world;
    if (call.first) call.state.waitUntil = world.time().unscaledTime + timeout;
    std::vector<std::string> words(w.begin(), w.begin() + 1 + long(twin.args));
    words[0] = twin.expect;
    CommandCall check{world, words, call.first, call.state, call.driver, {}};
    expect->run(check);
    if (check.failure.empty()) return true;
    if (world.time().unscaledTime >= call.state.waitUntil)
        return call.Fail("after " + (call.argc() > twin.args ? w.back() : std::string("30")) +
                         " s: " + check.failure);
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

void RegisterWaitTwins() {
    for (const Twin& twin : kTwins) {
        RegisterCommand({std::string("wait-") + (twin.expect + 7), twin.usage,
                         std::string("waits until ") + twin.expect +
                             " holds; fails after S real seconds (default 30) with what it last "
                             "found",
                         [&twin](CommandCall& call) { return WaitFor(call, twin); }});
    }
}

}  // namespace boleia::commands

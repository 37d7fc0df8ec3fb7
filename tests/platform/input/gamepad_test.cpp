// Gamepads in Input: plugging in and out, buttons for one frame, dead zones, several pads,
// bad names, the legacy axes and losing the focus; and a virtual SDL pad through the pump.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/input/window_events.h"
#include "platform/render/window.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Drives the gamepad side of Input by queueing events and reading the state after a step. Queued
// events are keyed by the device's id, while the getters take a position in the list of pads, or
// no index to ask all of them. Each step of the 0.1 s test world is one frame, which is what the
// down and up checks count. The final test feeds the same Input from SDL through PumpWindowEvents
// instead of the queue calls.
struct GamepadTest : ::testing::Test {
    test::TestWorld t{0.1f};
    Input& in() { return t.input(); }
    // Steps once, so the pad is already listed when the test queues its buttons and axes, and
    // plugging in takes a frame of its own.
    void Connect(int id, const char* name = "Pad") {
        in().QueueGamepadAdded(id, name);
        t.Step();
    }
};

TEST_F(GamepadTest, PadsComeAndGoAndAPulledPadReleasesItsButtons) {
    EXPECT_EQ(in().gamepadCount(), 0);
    EXPECT_EQ(in().GetGamepad(0), nullptr);
    Connect(7, "Xbox 360 Controller");
    ASSERT_EQ(in().gamepadCount(), 1);
    EXPECT_EQ(in().GetGamepad(0)->id, 7);
    EXPECT_EQ(in().GetGamepad(0)->name, "Xbox 360 Controller");

    // The id is the identity here: a second announcement of 7 must not add a second entry.
    in().QueueGamepadAdded(7, "Xbox 360 Controller");  // announced twice
    in().QueueGamepadButton(7, "a", true);
    in().QueueGamepadAxis(7, "righttrigger", 1);
    t.Step();
    EXPECT_EQ(in().gamepadCount(), 1);
    EXPECT_TRUE(in().GetGamepadButton("a")) << "announcing again keeps the pad's state";

    in().QueueGamepadRemoved(7);
    t.Step();
    EXPECT_EQ(in().gamepadCount(), 0);
    // Asked without an index, since the pad has left the list. Its release still shows for this
    // one frame, so code waiting for the button to come up is not left hanging.
    EXPECT_FALSE(in().GetGamepadButton("a"));
    EXPECT_TRUE(in().GetGamepadButtonUp("a")) << "the held button is released on removal";
    EXPECT_EQ(in().GetGamepadAxis("righttrigger"), 0);
    t.Step();
    EXPECT_FALSE(in().GetGamepadButtonUp("a"));

    Connect(8);
    EXPECT_FALSE(in().GetGamepadButton("a", 0)) << "a new pad starts at rest";
    EXPECT_EQ(in().GetGamepadAxis("righttrigger", 0), 0);
}

// The names are queued and read in different cases on purpose; all spellings must reach the same
// button.
TEST_F(GamepadTest, ButtonsGoDownAndUpForOneFrameByNameWithoutCase) {
    Connect(1);
    in().QueueGamepadButton(1, "LeftShoulder", true);
    t.Step();
    EXPECT_TRUE(in().GetGamepadButtonDown("leftshoulder"));
    EXPECT_TRUE(in().GetGamepadButton("LEFTSHOULDER"));
    t.Step();
    EXPECT_FALSE(in().GetGamepadButtonDown("leftshoulder"));
    EXPECT_TRUE(in().GetGamepadButton("leftshoulder"));
    in().QueueGamepadButton(1, "leftshoulder", true);  // repeated down: no second press
    t.Step();
    EXPECT_FALSE(in().GetGamepadButtonDown("leftshoulder"));
    in().QueueGamepadButton(1, "leftshoulder", false);
    t.Step();
    EXPECT_TRUE(in().GetGamepadButtonUp("leftshoulder"));
    EXPECT_FALSE(in().GetGamepadButton("leftshoulder"));

    // A tap shorter than a frame still counts once.
    in().QueueGamepadButton(1, "y", true);
    in().QueueGamepadButton(1, "y", false);
    t.Step();
    // Both edges fall into the same step, so down and up are true together while the held state is
    // already false.
    EXPECT_TRUE(in().GetGamepadButtonDown("y"));
    EXPECT_TRUE(in().GetGamepadButtonUp("y"));
    EXPECT_FALSE(in().GetGamepadButton("y"));
    t.Step();
    EXPECT_FALSE(in().GetGamepadButtonDown("y"));
}

// One row of the axis table. expected is what GetGamepadAxis gives after the dead zone and
// stretching; expectedRaw is the clamped value before them.
struct AxisCase {
    const char* axis;
    float x, y;  // fed to "leftx"/"lefty" for sticks; x alone for triggers
    float expected;
    float expectedRaw;
};

// Joins the fixture with a parameter, so the table test can use Connect and in().
class GamepadAxes : public GamepadTest, public ::testing::WithParamInterface<AxisCase> {};

// Triggers are stretched like sticks but with their own zone: 0.525 gives (0.525 - 0.05) / 0.95 =
// 0.5. NaN must read as rest in both getters.
TEST_P(GamepadAxes, DeadZonesAndRangesApply) {
    const AxisCase& c = GetParam();
    Connect(3);
    // A std::string, because == on two const char* would compare addresses.
    std::string axis = c.axis;
    if (axis == "leftx" || axis == "lefty") {
        // Both halves of the stick are fed because the dead zone works on its length. (0.1, 0.1)
        // has length 0.141, below 0.15, and rests; (0.6, 0.8) has length 1, so its x stays 0.6.
        in().QueueGamepadAxis(3, "leftx", c.x);
        in().QueueGamepadAxis(3, "lefty", c.y);
    } else {
        in().QueueGamepadAxis(3, axis, c.x);
    }
    t.Step();
    EXPECT_NEAR(in().GetGamepadAxis(axis), c.expected, 1e-4f);
    EXPECT_NEAR(in().GetGamepadAxisRaw(axis), c.expectedRaw, 1e-4f);
}

// Default dead zones: sticks 0.15 radially, triggers 0.05; the rest is stretched to full range.
INSTANTIATE_TEST_SUITE_P(
    Ranges, GamepadAxes,
    ::testing::Values(AxisCase{"leftx", 0.1f, 0, 0, 0.1f},          // inside: rests
                      AxisCase{"leftx", 0.1f, 0.1f, 0, 0.1f},       // radial, not per axis
                      AxisCase{"leftx", 0.575f, 0, 0.5f, 0.575f},   // (0.575-0.15)/0.85
                      AxisCase{"leftx", -1, 0, -1, -1},             // full travel reaches 1
                      AxisCase{"lefty", 0, 1, 1, 1},                // up is positive
                      AxisCase{"leftx", 0.6f, 0.8f, 0.6f, 0.6f},    // full push on a diagonal
                      AxisCase{"leftx", 3, 0, 1, 1},                // clamped on the way in
                      AxisCase{"lefttrigger", 0.04f, 0, 0, 0.04f},  // trigger dead zone
                      AxisCase{"righttrigger", 0.525f, 0, 0.5f, 0.525f},
                      AxisCase{"righttrigger", -0.5f, 0, 0, 0},  // triggers never negative
                      AxisCase{"lefttrigger", std::numeric_limits<float>::quiet_NaN(), 0, 0, 0}));

TEST_F(GamepadTest, WithoutAnIndexEveryPadCountsWithAnIndexOnlyThatOne) {
    Connect(10, "First");
    Connect(20, "Second");
    ASSERT_EQ(in().gamepadCount(), 2);
    EXPECT_EQ(in().GetGamepad(1)->name, "Second");
    in().QueueGamepadButton(20, "x", true);
    in().QueueGamepadAxis(10, "leftx", 0.5f);
    in().QueueGamepadAxis(20, "leftx", -1);
    t.Step();
    EXPECT_TRUE(in().GetGamepadButton("x"));
    EXPECT_TRUE(in().GetGamepadButtonDown("x"));
    EXPECT_FALSE(in().GetGamepadButton("x", 0));
    EXPECT_TRUE(in().GetGamepadButton("x", 1));
    EXPECT_FALSE(in().GetGamepadButton("x", 2)) << "past the end reads false";
    // The pads hold 0.5 and -1. The larger magnitude wins and keeps its sign; the values are
    // neither added nor compared as signed numbers.
    EXPECT_FLOAT_EQ(in().GetGamepadAxis("leftx"), -1) << "the pad pushed furthest";
    EXPECT_GT(in().GetGamepadAxis("leftx", 0), 0);
    // -2 names no pad and is not taken as a question to all pads, which would give -1 here.
    EXPECT_EQ(in().GetGamepadAxis("leftx", -2), 0);

    // Removing the first pad moves "Second" from index 1 to 0 together with its held button. An
    // index is therefore no lasting identity for a pad; the id is.
    in().QueueGamepadRemoved(10);
    t.Step();
    ASSERT_EQ(in().gamepadCount(), 1);
    EXPECT_EQ(in().GetGamepad(0)->name, "Second") << "the others move up";
    EXPECT_TRUE(in().GetGamepadButton("x", 0));
}

TEST_F(GamepadTest, UnknownNamesAreReportedAndEventsForAbsentPadsDropped) {
    Connect(1);
    // Cleared so that the checks below see messages from these calls alone.
    Log::Clear();
    in().QueueGamepadButton(1, "turbo", true);
    in().QueueGamepadAxis(1, "throttle", 1);
    // The complaint comes when the event is queued, before any step.
    EXPECT_TRUE(Log::Contains("unknown gamepad button 'turbo'"));
    EXPECT_TRUE(Log::Contains("unknown gamepad axis 'throttle'"));
    // Valid names for an unknown id: the events vanish and do not create a pad.
    in().QueueGamepadButton(99, "a", true);  // no such pad
    in().QueueGamepadAxis(99, "leftx", 1);
    t.Step();
    EXPECT_FALSE(in().GetGamepadButton("turbo"));
    EXPECT_EQ(in().GetGamepadAxis("throttle"), 0);
    EXPECT_FALSE(in().GetGamepadButton("a"));
    EXPECT_EQ(in().GetGamepadAxis("leftx"), 0);
    EXPECT_EQ(in().gamepadCount(), 1);
}

TEST_F(GamepadTest, LegacyAxesReadTheLeftStickWhileTheirKeysAreUp) {
    Connect(1);
    in().QueueGamepadAxis(1, "lefty", 0.575f);
    t.Step();
    // (0.575 - 0.15) / 0.85 = 0.5, reached in the first frame, where a key would still be easing
    // in.
    EXPECT_NEAR(in().GetAxis("Vertical"), 0.5f, 1e-4f) << "analog already: not eased";
    EXPECT_EQ(in().GetAxis("Horizontal"), 0);
    in().QueueGamepadAxis(1, "lefty", 0);
    in().QueueGamepadAxis(1, "leftx", -1);
    t.Step();
    EXPECT_FLOAT_EQ(in().GetAxis("Horizontal"), -1);
    EXPECT_FLOAT_EQ(in().GetAxisRaw("Horizontal"), -1);
    // The stick is still fully left while D asks for right. The raw value jumps to 1, and the
    // eased one must lie between 0 and 1, so it does not start from the stick's -1.
    in().QueueKey("D", true);
    t.Step();
    EXPECT_EQ(in().GetAxisRaw("Horizontal"), 1) << "a held key wins";
    EXPECT_GT(in().GetAxis("Horizontal"), 0);
    EXPECT_LT(in().GetAxis("Horizontal"), 1) << "and still eases";
}

TEST_F(GamepadTest, LosingTheFocusReleasesButtonsAndRestsTheAxes) {
    Connect(1);
    in().QueueGamepadButton(1, "a", true);
    in().QueueGamepadAxis(1, "righttrigger", 1);
    in().QueueGamepadAxis(1, "leftx", -0.8f);
    t.Step();
    // The release shows up in the step that follows, with an up edge as if the player had let go.
    in().ReleaseAll();
    t.Step();
    EXPECT_FALSE(in().GetGamepadButton("a"));
    EXPECT_TRUE(in().GetGamepadButtonUp("a"));
    EXPECT_EQ(in().GetGamepadAxisRaw("righttrigger"), 0);
    EXPECT_EQ(in().GetGamepadAxisRaw("leftx"), 0);
    EXPECT_EQ(in().gamepadCount(), 1) << "the pad stays connected";
}

// The whole way from a device: SDL announces the pad, its buttons and axes arrive by name with
// the game's signs, and pulling it out removes it.
TEST(GamepadDevices, AVirtualSdlPadIsPluggedInReadAndPulledOut) {
    // The last argument 0 keeps a driver already set in the environment. It must be in place
    // before the window opens, when SDL picks its video driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string error;
    auto window = render::Window::Open({}, &error);
    if (!window) GTEST_SKIP() << "no window here: " << error;
    test::TestWorld t{0.1f};
    Input& in = t.input();
    // Pumping comes first, so that the events SDL delivers are applied by the step right after it.
    auto pump = [&] {
        PumpWindowEvents(t.world(), *window);
        t.Step();
    };
    // The offscreen window never has the focus, and pads only report to a focused one.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    pump();  // starts the pads' subsystem
    ASSERT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), Uint32(SDL_INIT_GAMECONTROLLER));
    // Real pads may be plugged into the machine running the test, so the counts are relative and
    // the new pad is read by its own index.
    int before = in.gamepadCount();

    // SDL requires the version field. The controller type, with full axis and button counts, lets
    // SDL treat the device as a game controller and not as a bare joystick.
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Boleia Virtual Pad";
    // This returns a device index, while controller events carry the instance id. The joystick is
    // opened to learn that id and to have a handle for setting its state.
    int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(device);
    ASSERT_NE(stick, nullptr) << SDL_GetError();
    SDL_JoystickID id = SDL_JoystickInstanceID(stick);
    pump();
    pump();
    ASSERT_EQ(in.gamepadCount(), before + 1);
    const Gamepad* pad = in.GetGamepad(in.gamepadCount() - 1);
    EXPECT_EQ(pad->id, int(id));
    EXPECT_EQ(pad->name, "Boleia Virtual Pad");
    int index = in.gamepadCount() - 1;

    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
    // SDL's stick y grows downwards and the game's grows upwards, so 32767 must arrive as -1. The
    // trigger has no sign to turn and arrives as 1.
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, 32767);  // pushed down
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    // Values set on a virtual joystick take effect at the next joystick update.
    SDL_JoystickUpdate();
    pump();
    EXPECT_TRUE(in.GetGamepadButton("a", index));
    EXPECT_FALSE(in.GetGamepadButton("b", index));
    EXPECT_NEAR(in.GetGamepadAxis("lefty", index), -1, 1e-3f) << "down reads negative";
    EXPECT_NEAR(in.GetGamepadAxis("righttrigger", index), 1, 1e-3f);

    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 0);
    SDL_JoystickUpdate();
    pump();
    EXPECT_TRUE(in.GetGamepadButtonUp("a", index));

    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(device);
    pump();
    pump();
    EXPECT_EQ(in.gamepadCount(), before);
    // Hints apply to the whole process, so this one is put back for the tests that run later.
    SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
}

}  // namespace
}  // namespace boleia

// Played as a phone: touch-only input drops keyboard and mouse but keeps what a phone sends;
// SDL's own events (fingers, focus, background) reach the input and every component.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "platform/input/window_events.h"
#include "platform/render/window.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Checks input as a phone delivers it, first through the queue calls and then from SDL events.
// With touchOnly set, Input drops the mouse and most of the keys tried here but keeps fingers and
// a few named keys. The second test pushes SDL events, lets PumpWindowEvents translate them and
// steps the world, then looks at the touches and at the callbacks a component received.
TEST(TouchOnly, KeysAndMouseAreDroppedButPhoneKeysAndTouchesStay) {
    test::TestWorld t;
    Input& in = t.input();
    in.touchOnly = true;
    in.simulateTouchWithMouse = false;
    // The filter goes by key name: L and Space are dropped, while J and PageUp pass.
    for (const char* key : {"M", "W", "Space", "L", "Escape"}) in.QueueKey(key, true);
    for (const char* key : {"AC Back", "Backspace", "Return", "J", "PageUp"})
        in.QueueKey(key, true);
    in.QueueMouseMove({40, 40});
    in.QueueMouseButton(0, true);
    in.QueueScroll(2);
    in.QueueTouch(3, {100, 200}, TouchPhase::Began);
    in.QueueTouch(4, {900, 200}, TouchPhase::Began);
    t.Step();
    for (const char* key : {"M", "W", "Space", "L", "Escape"}) EXPECT_FALSE(in.GetKey(key)) << key;
    for (const char* key : {"AC Back", "Backspace", "Return", "J", "PageUp"})
        EXPECT_TRUE(in.GetKey(key)) << key;
    EXPECT_FALSE(in.GetMouseButton(0));
    EXPECT_EQ(in.mousePosition(), Vector2(0));
    EXPECT_EQ(in.mouseScrollDelta(), 0);
    EXPECT_EQ(in.touchCount(), 2) << "two fingers, and no stand-in touch from the mouse";
}

// Records both callbacks in one list, so their order relative to each other can be checked too.
struct EventLog : Behaviour {
    std::vector<std::string> events;
    void OnApplicationFocus(bool f) override { events.push_back(f ? "focus" : "blur"); }
    void OnApplicationPause(bool p) override { events.push_back(p ? "pause" : "resume"); }
};

// The whole way from SDL: fingers in drawable pixels, and the phone's background and
// foreground events as pause and focus for the components.
TEST(TouchOnly, SdlFingersFocusAndBackgroundEventsArriveThroughThePump) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string error;
    auto window = render::Window::Open({}, &error);
    if (!window) GTEST_SKIP() << "no window here: " << error;
    test::TestWorld t;
    auto* log = t.world().CreateObject("Registro")->AddComponent<EventLog>();
    t.Step();
    // Pumping first moves pending system events into the queue, where the flush can remove them.
    // Left there, they could add focus entries to the log.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // what the window's opening queued
    // SDL_PushEvent returns 1 when the event was queued, and 0 when a filter dropped it.
    auto push = [](SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); };
    auto finger = [&](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        // SDL gives finger positions as fractions of the window, 0 to 1; Input must hold pixels,
        // so 0.1 becomes a tenth of the width.
        e.tfinger.x = x, e.tfinger.y = y;
        push(e);
    };
    auto app = [&](Uint32 type) {
        SDL_Event e{};
        e.type = type;
        push(e);
    };
    auto pumpAndStep = [&] {
        PumpWindowEvents(t.world(), *window);
        t.Step();
    };

    finger(SDL_FINGERDOWN, 7, 0.1f, 0.5f);
    finger(SDL_FINGERDOWN, 8, 0.9f, 0.5f);
    pumpAndStep();
    ASSERT_EQ(t.input().touchCount(), 2);
    EXPECT_NEAR(t.input().GetTouch(0)->position.x, 0.1f * float(window->Width()), 1);
    EXPECT_NEAR(t.input().GetTouch(1)->position.x, 0.9f * float(window->Width()), 1);
    finger(SDL_FINGERMOTION, 8, 0.8f, 0.6f);
    pumpAndStep();
    EXPECT_EQ(t.input().GetTouch(1)->phase, TouchPhase::Moved);
    finger(SDL_FINGERUP, 7, 0.1f, 0.5f);
    finger(SDL_FINGERUP, 8, 0.8f, 0.6f);
    pumpAndStep();
    // Lifted fingers are still listed in the frame of their release; one more step clears them.
    t.Step();
    EXPECT_EQ(t.input().touchCount(), 0);

    // One background event gives two callbacks, pause and then blur; coming back gives resume and
    // then focus.
    app(SDL_APP_WILLENTERBACKGROUND);
    pumpAndStep();
    app(SDL_APP_DIDENTERFOREGROUND);
    pumpAndStep();
    EXPECT_EQ(log->events, (std::vector<std::string>{"pause", "blur", "resume", "focus"}));

    // A window that already lost the focus loses it only once.
    log->events.clear();
    SDL_Event blur{};
    blur.type = SDL_WINDOWEVENT;
    blur.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    // The event carries the id of the window being pumped, as SDL's own would.
    blur.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(window->NativeHandle()));
    push(blur);
    pumpAndStep();
    // The focus is already gone, so this adds pause without a second blur.
    app(SDL_APP_WILLENTERBACKGROUND);
    pumpAndStep();
    app(SDL_APP_DIDENTERFOREGROUND);
    // Foreground and focus gained arrive in the same pump, and both would report the focus. The
    // log must hold a single "focus", after "resume".
    SDL_Event back = blur;
    back.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    push(back);
    pumpAndStep();
    EXPECT_EQ(log->events, (std::vector<std::string>{"blur", "pause", "resume", "focus"}));
}

}  // namespace
}  // namespace boleia

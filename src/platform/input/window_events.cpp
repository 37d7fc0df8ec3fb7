// Window events: SDL events to Input and to OnApplicationFocus / Pause / Quit.
#include "platform/input/window_events.h"

#include <SDL.h>

#include "platform/input/gamepad_devices.h"
#include "platform/input/input.h"
#include "platform/render/window.h"

namespace boleia {

namespace {
// The device's accelerometer, opened on demand. SDL reports m/s² with +y up at rest; the
// game reads g along the pull of gravity, so (0, -1, 0) when held upright and still.
struct Accelerometer {
    // Set before the attempt, so a failed start of the sensor subsystem is not tried again at each
    // pump.
    bool triedInit = false;
    // Stays true after the sensor is closed, so switching the accelerometer back on only has to
    // reopen the sensor.
    bool subsystem = false;
    SDL_Sensor* sensor = nullptr;

    void Update(Input& input) {
        if (!input.accelerometerEnabled()) {
            if (sensor) SDL_SensorClose(sensor);
            sensor = nullptr;
            return;
        }
        if (!triedInit) {
            triedInit = true;
            subsystem = SDL_InitSubSystem(SDL_INIT_SENSOR) == 0;
        }
        if (!subsystem) return;
        if (!sensor) {
            // An accelerometer that fails to open leaves the pointer null, so the search moves on
            // to the next one. With none opened, it runs again at the next pump.
            for (int i = 0; i < SDL_NumSensors() && !sensor; ++i)
                if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) sensor = SDL_SensorOpen(i);
            if (!sensor) return;
        }
        float v[3] = {0, 0, 0};
        // A failed read leaves the last acceleration as it was.
        if (SDL_SensorGetData(sensor, v, 3) == 0)
            input.SetAcceleration(-Vector3(v[0], v[1], v[2]) / Input::kStandardGravity);
    }
};
Accelerometer g_accelerometer;  // main thread only, like the window

bool g_focused = true;               // the window's focus as its events told it
// Set only when the background handler itself cleared g_focused; tells the foreground handler
// whether there is a focus to give back.
bool g_backgroundTookFocus = false;  // the focus went with the app into the background
}  // namespace

void SetMouseSendsTouches(bool on) {
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, on ? "1" : "0");
}

bool PumpWindowEvents(World& world, render::Window& window) {
    // May be null: pause, focus and quit are still handled in a world without Input.
    Input* input = world.GetSystem<Input>();
    auto* sdlWindow = static_cast<SDL_Window*>(window.NativeHandle());
    int winW = 1, winH = 1;
    SDL_GetWindowSize(sdlWindow, &winW, &winH);
    // Mouse events come in window units, which differ from drawable pixels on high-density
    // screens: a 1280-wide window with a 2560-wide drawable gives sx = 2, so x = 100 becomes 200.
    float sx = float(window.Width()) / float(std::max(1, winW));
    float sy = float(window.Height()) / float(std::max(1, winH));
    bool open = true;
    StartGamepads();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                // The loop keeps draining, so events queued behind the quit are still delivered.
                open = false;
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                world.SendApplicationPause(true);
                // If FOCUS_LOST came first, components already know; skipping this avoids a second
                // message and leaves the return of focus to FOCUS_GAINED.
                if (g_focused) {
                    g_focused = false;
                    g_backgroundTookFocus = true;
                    if (input) input->ReleaseAll();
                    world.SendApplicationFocus(false);
                }
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                world.SendApplicationPause(false);
                if (g_backgroundTookFocus) {
                    g_backgroundTookFocus = false;
                    g_focused = true;
                    if (input) ResyncGamepads(*input);
                    world.SendApplicationFocus(true);
                }
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                    g_focused = true;
                    // The window has its focus back by itself, so a later foreground event must
                    // not announce it again.
                    g_backgroundTookFocus = false;
                    if (input) ResyncGamepads(*input);
                    world.SendApplicationFocus(true);
                }
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    g_focused = false;
                    if (input) input->ReleaseAll();
                    world.SendApplicationFocus(false);
                }
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) world.SendApplicationPause(true);
                if (e.window.event == SDL_WINDOWEVENT_RESTORED) world.SendApplicationPause(false);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // Held keys repeat their key-down; dropping repeats leaves one down per press. The
                // sym follows the keyboard layout, not the key's place.
                if (input && !e.key.repeat)
                    input->QueueKey(SDL_GetKeyName(e.key.keysym.sym), e.type == SDL_KEYDOWN);
                break;
            case SDL_TEXTINPUT:
                if (input) input->QueueText(e.text.text);
                break;
            case SDL_MOUSEMOTION:
                // SDL also makes mouse events out of touches. Those fingers arrive as finger
                // events below, so taking both would count them twice.
                if (input && e.motion.which != SDL_TOUCH_MOUSEID)
                    input->QueueMouseMove({e.motion.x * sx, e.motion.y * sy});
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (input && e.button.which != SDL_TOUCH_MOUSEID) {
                    // SDL numbers left, middle, right as 1, 2, 3; here they become 0, 2, 1, and
                    // side buttons also give 2.
                    int button = e.button.button == SDL_BUTTON_LEFT    ? 0
                                 : e.button.button == SDL_BUTTON_RIGHT ? 1
                                                                       : 2;
                    // Position goes in before the button, so the click lands where it happened
                    // even without a preceding motion event.
                    input->QueueMouseMove({e.button.x * sx, e.button.y * sy});
                    input->QueueMouseButton(button, e.type == SDL_MOUSEBUTTONDOWN);
                }
                break;
            case SDL_MOUSEWHEEL:
                if (input) input->QueueScroll(float(e.wheel.y));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP:
                if (input) {
                    // SDL gives fingers as fractions of the window, so sx and sy don't apply: 0.5
                    // on a 1080-wide drawable is 540.
                    Vector2 p{e.tfinger.x * float(window.Width()),
                              e.tfinger.y * float(window.Height())};
                    TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                                       : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                                : TouchPhase::Moved;
                    input->QueueTouch(int(e.tfinger.fingerId), p, phase);
                }
                break;
            default:
                // Passed on even when input is null, unlike the cases above.
                HandleGamepadEvent(e, input);
                break;
        }
    }
    if (input) AnnounceGamepads(*input);
    // Read after the drain, because SDL refreshes sensor readings while it pumps events.
    if (input) g_accelerometer.Update(*input);
    return open;
}

bool HasCurrentGLContext() {
    return SDL_GL_GetCurrentContext() != nullptr;
}

void SetTextInputActive(bool active) {
    // Asks SDL for the current state instead of keeping a flag, so repeated calls with the same
    // value do nothing.
    if (active && !SDL_IsTextInputActive()) SDL_StartTextInput();
    if (!active && SDL_IsTextInputActive()) SDL_StopTextInput();
}

}  // namespace boleia

// Gamepad devices: opens SDL game controllers as they are plugged in and converts their events
// to Input's names, ranges and signs.
#include "platform/input/gamepad_devices.h"

#include <SDL.h>

#include <algorithm>
#include <string>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/input/input.h"

namespace boleia {

namespace {
// Keeps SDL controller handles open, keyed by instance id, and turns SDL's events into queued
// input. A plug-in event only opens the handle; the pad reaches an Input when AnnounceGamepads
// compares the open handles with the pads that Input lists, so the same handles can serve one
// world's input after another. Removal closes the handle and queues the pad's removal.
// StartGamepads has to succeed first, because SDL sends no controller events before its subsystem
// runs.
struct Gamepads {
    bool initFailed = false;  // tried once; not retried every frame
    std::unordered_map<SDL_JoystickID, SDL_GameController*> open;  // by instance id
};
Gamepads g_pads;  // main thread only, like the window

// SDL's stick y grows downwards; the game reads up as positive. Triggers rest at 0.
float AxisValue(SDL_GameControllerAxis axis, Sint16 raw) {
    // Sint16 reaches down to -32768, so the quotient can fall to about -1.00003; the clamp makes
    // that exactly -1.
    float v = std::clamp(float(raw) / 32767.f, -1.f, 1.f);
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTY:
        case SDL_CONTROLLER_AXIS_RIGHTY:
            return -v;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            return std::max(v, 0.f);
        default:
            return v;
    }
}

// Queues released buttons and resting axes as well as active ones, so state the input holds from
// before is overwritten too.
void QueueState(Input& input, SDL_JoystickID id, SDL_GameController* pad) {
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
        auto button = SDL_GameControllerButton(b);
        if (const char* name = SDL_GameControllerGetStringForButton(button))
            input.QueueGamepadButton(int(id), name, SDL_GameControllerGetButton(pad, button) != 0);
    }
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) {
        auto axis = SDL_GameControllerAxis(a);
        if (const char* name = SDL_GameControllerGetStringForAxis(axis))
            input.QueueGamepadAxis(int(id), name,
                                   AxisValue(axis, SDL_GameControllerGetAxis(pad, axis)));
    }
}

void Open(int deviceIndex) {
    SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
    if (!pad) {
        Log::Warning(std::string("Input: gamepad could not be opened: ") + SDL_GetError());
        return;
    }
    // The device index can shift as pads come and go. The instance id stays the same for the whole
    // connection, and SDL's button, axis and removal events carry it.
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    if (g_pads.open.count(id)) {
        SDL_GameControllerClose(pad);  // announced twice: drop the extra reference
        return;
    }
    g_pads.open[id] = pad;
}

void Close(SDL_JoystickID id, Input* input) {
    auto it = g_pads.open.find(id);
    if (it == g_pads.open.end()) return;
    SDL_GameControllerClose(it->second);
    g_pads.open.erase(it);
    if (input) input->QueueGamepadRemoved(int(id));
}
}  // namespace

bool StartGamepads() {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return true;
    g_pads.open.clear();  // any handles died with an earlier subsystem
    // One failed start is final for this function, but the check at the top still returns true if
    // other code has started the subsystem.
    if (g_pads.initFailed) return false;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        g_pads.initFailed = true;
        Log::Warning(std::string("Input: no gamepad support: ") + SDL_GetError());
        return false;
    }
    return true;
}

bool HandleGamepadEvent(const SDL_Event& e, Input* input) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED:
            Open(e.cdevice.which);  // here `which` is a device index; announced after the loop
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            Close(e.cdevice.which, input);  // and here an instance id
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const char* name =
                SDL_GameControllerGetStringForButton(SDL_GameControllerButton(e.cbutton.button));
            // Events from a pad that is not open here are dropped, yet still count as handled, so
            // the caller gets true.
            if (input && name && g_pads.open.count(e.cbutton.which))
                input->QueueGamepadButton(int(e.cbutton.which), name,
                                          e.type == SDL_CONTROLLERBUTTONDOWN);
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            auto axis = SDL_GameControllerAxis(e.caxis.axis);
            const char* name = SDL_GameControllerGetStringForAxis(axis);
            if (input && name && g_pads.open.count(e.caxis.which))
                input->QueueGamepadAxis(int(e.caxis.which), name, AxisValue(axis, e.caxis.value));
            return true;
        }
        case SDL_CONTROLLERDEVICEREMAPPED:
            return true;
        default:
            return false;
    }
}

void AnnounceGamepads(Input& input) {
    for (auto& [id, pad] : g_pads.open) {
        bool known = false;
        for (int i = 0; i < input.gamepadCount() && !known; ++i)
            known = input.GetGamepad(i)->id == int(id);
        if (known) continue;
        const char* name = SDL_GameControllerName(pad);
        // The pad has to be queued before its state, because events for a pad the input does not
        // know are dropped. A null name from SDL becomes an empty one.
        input.QueueGamepadAdded(int(id), name ? name : "");
        QueueState(input, id, pad);
    }
}

void ResyncGamepads(Input& input) {
    // Reads the present state from SDL, so a button held across the loss of focus goes down again
    // after ReleaseAll queued its release.
    for (auto& [id, pad] : g_pads.open) QueueState(input, id, pad);
}

}  // namespace boleia

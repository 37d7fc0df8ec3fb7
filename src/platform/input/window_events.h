// Window events: drains SDL's queue into the world's Input and application events.
#pragma once

namespace boleia {

class World;
namespace render {
class Window;
}

// Returns false when the window was asked to close. Keys go in by SDL name, the pointer in
// drawable pixels, touches scaled to the drawable; focus and pause reach every component.
// Going to the background (a phone's home button, SDL_APP_WILLENTERBACKGROUND) pauses and, if
// the window still had the focus, takes it away too; coming back gives back what it took.
// The first accelerometer SDL finds (phones) feeds Input::SetAcceleration while the input's
// accelerometer is enabled; it is closed while disabled. Gamepads are opened as they are
// plugged in (those already plugged in at the first pump too) and closed when pulled out.
bool PumpWindowEvents(World& world, render::Window& window);

// Touch-only play on a desktop: the mouse itself arrives as one finger's touch events, as on
// a phone (its own mouse events are then dropped by Input::touchOnly). Before the window opens.
void SetMouseSendsTouches(bool on);

// Turns SDL's on-screen text input on or off (an input field has the focus).
void SetTextInputActive(bool active);

// A GL context is current on this thread (a window is open): screen capture can work.
bool HasCurrentGLContext();

}  // namespace boleia

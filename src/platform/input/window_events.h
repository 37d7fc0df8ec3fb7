// Window events: drains SDL's queue into the world's Input and application events.
#pragma once

namespace boleia {

class World;
namespace render {
class Window;
}

// Returns false when the window was asked to close. Keys go in by SDL name, the pointer in
// drawable pixels, touches scaled to the drawable; focus and pause reach every component.
// The first accelerometer SDL finds (phones) feeds Input::SetAcceleration while the input's
// accelerometer is enabled; it is closed while disabled. Gamepads are opened as they are
// plugged in (those already plugged in at the first pump too) and closed when pulled out.
bool PumpWindowEvents(World& world, render::Window& window);

// Turns SDL's on-screen text input on or off (an input field has the focus).
void SetTextInputActive(bool active);

// A GL context is current on this thread (a window is open): screen capture can work.
bool HasCurrentGLContext();

}  // namespace boleia

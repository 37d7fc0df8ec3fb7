// Window events: drains SDL's queue into the world's Input and application events.
#pragma once

namespace boleia {

class World;
namespace render {
class Window;
}

// Returns false when the window was asked to close. Keys go in by SDL name, the pointer in
// drawable pixels, touches scaled to the drawable; focus and pause reach every component.
bool PumpWindowEvents(World& world, render::Window& window);

// Turns SDL's on-screen text input on or off (an input field has the focus).
void SetTextInputActive(bool active);

}  // namespace boleia

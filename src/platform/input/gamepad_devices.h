// Gamepad devices: SDL game controllers opened on plug-in and fed into Input (private to the
// window event pump).
#pragma once

union SDL_Event;

namespace boleia {

class Input;

// Starts SDL's game-controller subsystem on first use; SDL then announces the pads already
// plugged in as device-added events. Returns false when the subsystem is unavailable.
bool StartGamepads();

// Handles one SDL event if it concerns a gamepad (plug-in, pull-out, button, axis) and
// returns true; any other event returns false untouched.
bool HandleGamepadEvent(const SDL_Event& e, Input* input);

// Announces to this input every open pad it does not list yet, with its current state: the
// pads just plugged in, and all of them for a new world's input.
void AnnounceGamepads(Input& input);

// Queues the current state of every open pad (after the window regains the focus, since
// pads send nothing while it is in the background).
void ResyncGamepads(Input& input);

}  // namespace boleia

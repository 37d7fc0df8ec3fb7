// What the built-in script commands share (commands_*.cpp, command_table.cpp and the driver);
// nothing outside automation uses it.
#pragma once

#include <string>
#include <vector>

#include "platform/automation/command_table.h"

namespace boleia {

class Button;
class Store;

namespace commands {

// One registration function per group, called by RegisterScriptCommands.
void RegisterWaitCommands();      // commands_waits.cpp: wait, wait-scene
void RegisterUiCommands();        // commands_ui.cpp: click, type, toggle, slide, key, hold, release
void RegisterTouchCommands();     // commands_touch.cpp: touch, tap, tilt
void RegisterExpectCommands();    // commands_expect.cpp: expect-*
void RegisterWaitTwins();         // commands_waits.cpp: wait-text, wait-field, ... (expect-* twins)
void RegisterStoreCommands();     // commands_store.cpp: set-pref, set-field, remember
void RegisterOutputCommands();    // commands_output.cpp: dump, screenshot, help
void RegisterNetStatsCommands();  // net_stats_command.cpp: net-stats-start, net-stats

// A real tap on `button` through the input's touches (touch-only play): fails naming what
// lies over the button when the touch would not reach it. Call once a frame with the same
// state (its tapStage 0 and `button` set at first; later calls need no button) until it
// returns true.
bool TapButton(CommandCall& call, Button* button, ScriptState* state);

// `set-pref KEY int|float|string VALUE` (all four words): stores the value; false with
// *failure when the line is malformed.
bool ApplySetPref(Store& store, const std::vector<std::string>& words, std::string* failure);

// The whole text as a number ("12", "-0.5", "1e3"); false when it is empty or has more.
bool ParseNumber(const std::string& text, double* out);
// Equal to about one part in 10^4, as values printed and read back are.
bool NumbersMatch(double expected, double found);
// All 17 significant digits.
std::string FormatNumber(double value);
// "\"text\"", as failure messages show found texts.
std::string Quote(const std::string& text);

// The first T on the object or below it (only active ones when activeOnly).
template <class T>
T* FindInTree(GameObject& object, bool activeOnly) {
    if (auto* t = object.GetComponent<T>()) return t;
    return object.GetComponentInChildren<T>(!activeOnly);
}

}  // namespace commands
}  // namespace boleia

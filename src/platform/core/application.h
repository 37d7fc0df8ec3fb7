// Application: the build's version, quitting, and opening an address in the system browser.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace boleia::Application {

std::string Version();  // the project version from CMake, e.g. "0.1.0"
void Quit();            // asks the current world's loop to stop

// Opens an http or https address with the system's opener (xdg-open), started directly
// without a shell. Anything else is refused and logged. Returns whether it was handed on.
bool OpenURL(std::string_view url);
bool IsOpenableUrl(std::string_view url);

// Tests replace the opener to see what would have been opened.
void SetUrlOpenerForTests(std::function<bool(const std::string&)> opener);

}  // namespace boleia::Application

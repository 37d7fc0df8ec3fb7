// The system clipboard: text only. Headless runs keep the text in the process, so tests read
// back what the game copied.
#pragma once

#include <string>
#include <string_view>

namespace boleia {

void SetClipboardText(std::string_view text);
std::string GetClipboardText();  // what was last copied ("" when nothing was)

}  // namespace boleia

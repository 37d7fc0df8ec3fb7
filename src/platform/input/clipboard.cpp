// Clipboard: SDL's when a window's video system runs, the process's own copy always.
#include "platform/input/clipboard.h"

#include <SDL.h>

namespace boleia {

namespace {
std::string& Copied() {
    static std::string text;
    return text;
}
}  // namespace

void SetClipboardText(std::string_view text) {
    Copied() = std::string(text);
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetClipboardText(Copied().c_str());
}

std::string GetClipboardText() {
    return Copied();
}

}  // namespace boleia

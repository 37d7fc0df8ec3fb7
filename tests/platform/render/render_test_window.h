// Opens a small window for rendering tests, offscreen (EGL) unless a video driver is chosen.
//
// BOLEIA_TEST_GLES=1 (the GLES passes of the test run) makes every test window that does not
// choose its context itself ask for OpenGL ES 3.0, the phones' path, so the same tests and
// pixel checks run on it; where the driver offers no GLES 3.0 those windows skip.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/render/window.h"

namespace boleia::render::testing_support {

inline bool GlesPassRequested() {
    const char* v = std::getenv("BOLEIA_TEST_GLES");
    return v && std::string(v) == "1";
}

// `gles`: unset takes the pass's choice (desktop core unless BOLEIA_TEST_GLES=1).
inline std::unique_ptr<Window> OpenTestWindow(int width, int height, std::string* error,
                                              std::optional<bool> gles = std::nullopt) {
    setenv("SDL_VIDEODRIVER", "offscreen", /*overwrite=*/0);
    WindowOptions options;
    options.width = width, options.height = height;
    options.title = "Boleia render test";
    options.vsync = false;
    options.gles = gles.value_or(GlesPassRequested());
    return Window::Open(options, error);
}

}  // namespace boleia::render::testing_support

// Skips the test when this machine cannot make any GL context at all (no EGL), or when GLES
// was asked for and the driver made a desktop context instead.
#define BOLEIA_OPEN_TEST_WINDOW(window, w, h, ...)                                              \
    std::string window##Error;                                                                  \
    auto window =                                                                               \
        ::boleia::render::testing_support::OpenTestWindow(w, h, &window##Error, ##__VA_ARGS__); \
    if (!window) GTEST_SKIP() << "no GL context can be made here: " << window##Error;           \
    if (::boleia::render::testing_support::AskedForGles(__VA_OPT__(__VA_ARGS__)) &&             \
        !window->Gles())                                                                        \
    GTEST_SKIP() << "the driver offers no OpenGL ES 3.0 context here"

namespace boleia::render::testing_support {
inline bool AskedForGles(std::optional<bool> gles = std::nullopt) {
    return gles.value_or(GlesPassRequested());
}
}  // namespace boleia::render::testing_support

// Opens a small window for rendering tests, offscreen (EGL) unless a video driver is chosen.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/render/window.h"

namespace boleia::render::testing_support {

inline std::unique_ptr<Window> OpenTestWindow(int width, int height, std::string* error,
                                              bool gles = false) {
    setenv("SDL_VIDEODRIVER", "offscreen", /*overwrite=*/0);
    WindowOptions options;
    options.width = width, options.height = height;
    options.title = "Boleia render test";
    options.vsync = false;
    options.gles = gles;
    return Window::Open(options, error);
}

}  // namespace boleia::render::testing_support

// Skips the test when this machine cannot make any GL context at all (no EGL).
#define BOLEIA_OPEN_TEST_WINDOW(window, w, h, ...)                                              \
    std::string window##Error;                                                                  \
    auto window =                                                                               \
        ::boleia::render::testing_support::OpenTestWindow(w, h, &window##Error, ##__VA_ARGS__); \
    if (!window) GTEST_SKIP() << "no GL context can be made here: " << window##Error

// Window: the game's one SDL2 window with its OpenGL context (3.3 core on desktop, GLES 3.0
// where desktop GL is unavailable). Everything the renderer draws goes to this context.
#pragma once

#include <memory>
#include <string>

namespace boleia::render {

struct WindowOptions {
    int width = 1280, height = 720;  // client area in screen units (pixels unless high-DPI)
    bool fullscreen = false;         // borderless desktop fullscreen
    std::string title = "Boleia";
    bool vsync = true;
    bool gles = false;  // ask for OpenGL ES 3.0 first, as phones get: checks the mobile path
};

class Window {
public:
    // Starts SDL video, opens the window and makes its GL context current. Only one window
    // may be open at a time. On failure returns null with the reason in *error.
    // Headless runs set SDL_VIDEODRIVER=offscreen (EGL, no X server needed).
    static std::unique_ptr<Window> Open(const WindowOptions& options, std::string* error);
    ~Window();  // destroys context and window, then stops SDL video
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    int Width() const;  // drawable size in pixels; query each frame, the window is resizable
    int Height() const;
    void Present();  // swaps buffers; capture the screen before this, not after
    void SetVsync(bool on);
    void SetFullscreen(bool on);
    bool Fullscreen() const { return fullscreen_; }
    bool Gles() const { return gles_; }                          // the context is OpenGL ES
    const std::string& GlVersion() const { return glVersion_; }  // GL_VERSION, for logs
    void* NativeHandle() const { return window_; }  // the SDL_Window*, for the input code

private:
    Window() = default;

    void* window_ = nullptr;   // SDL_Window*
    void* context_ = nullptr;  // SDL_GLContext
    bool fullscreen_ = false;
    bool gles_ = false;
    std::string glVersion_;
};

}  // namespace boleia::render

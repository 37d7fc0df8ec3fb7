// Window: opens the SDL window, creates and loads the GL context, swaps and resizes.
#include "platform/render/window.h"

#include <SDL.h>

#include <cstring>
#include <iterator>
#include <vector>

#if defined(__linux__)
#include <dlfcn.h>
#include <link.h>
#endif

#include "platform/core/log.h"
#include "platform/render/gl.h"

namespace boleia::render {
namespace {

bool g_windowOpen = false;  // one window per process: the GL entry points are process-wide

struct ContextRequest {
    int profile, major, minor;
};

// Desktop core first; GLES 3.0 is the mobile path and also serves drivers without core GL.
constexpr ContextRequest kRequests[] = {
    {SDL_GL_CONTEXT_PROFILE_CORE, 3, 3},
    {SDL_GL_CONTEXT_PROFILE_ES, 3, 0},
};

void SetAttributes(const ContextRequest& request) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, request.profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, request.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, request.minor);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
}

// Mesa's drivers make one-time allocations they never free. SDL unloads the driver when the
// window closes, which turns those into leaks (LeakSanitizer fails every test that opened a
// window) and makes the next window load the driver again. Pinning the loaded driver modules
// keeps that state reachable and reopening cheap; the game keeps one window anyway.
void PinGlDrivers() {
#if defined(__linux__)
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* path = info->dlpi_name;
            if (path && std::strstr(path, "/dri/") && std::strstr(path, "_dri.so"))
                dlopen(path, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);  // only marks it resident
            return 0;
        },
        nullptr);
#endif
}

}  // namespace

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string* error) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<Window> {
        Log::Error("[RENDER] " + why);
        if (error) *error = why;
        return nullptr;
    };
    if (g_windowOpen) return fail("a window is already open");
    if (options.width <= 0 || options.height <= 0)
        return fail("window size must be positive, got " + std::to_string(options.width) + "x" +
                    std::to_string(options.height));
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return fail(std::string("SDL video could not start: ") + SDL_GetError());

    std::unique_ptr<Window> window(new Window());
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

    std::vector<ContextRequest> requests(std::begin(kRequests), std::end(kRequests));
    if (options.gles) std::swap(requests[0], requests[1]);
    std::string lastError;
    for (const ContextRequest& request : requests) {
        SetAttributes(request);
        SDL_Window* sdlWindow =
            SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             options.width, options.height, flags);
        if (!sdlWindow) {
            lastError = std::string("window: ") + SDL_GetError();
            continue;
        }
        SDL_GLContext context = SDL_GL_CreateContext(sdlWindow);
        if (!context) {
            lastError = std::string("GL context: ") + SDL_GetError();
            SDL_DestroyWindow(sdlWindow);
            continue;
        }
        std::string loadError;
        if (SDL_GL_MakeCurrent(sdlWindow, context) != 0 || !gl::Load(&loadError)) {
            lastError =
                loadError.empty() ? std::string("GL context: ") + SDL_GetError() : loadError;
            SDL_GL_DeleteContext(context);
            SDL_DestroyWindow(sdlWindow);
            continue;
        }
        window->window_ = sdlWindow;
        window->context_ = context;
        break;
    }
    if (!window->window_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail("no OpenGL 3.3 or GLES 3.0 context could be made (" + lastError + ")");
    }

    PinGlDrivers();
    g_windowOpen = true;
    const char* version = reinterpret_cast<const char*>(gl::api.GetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(gl::api.GetString(GL_RENDERER));
    window->glVersion_ = version ? version : "?";
    // What the driver made, not what was asked for: ES contexts say so in their version.
    window->gles_ = window->glVersion_.starts_with("OpenGL ES");
    gl::BeginContext(window->gles_);
    window->fullscreen_ = options.fullscreen;
    window->SetVsync(options.vsync);
    Log::Info("[RENDER] window " + std::to_string(window->Width()) + "x" +
              std::to_string(window->Height()) + " on " + SDL_GetCurrentVideoDriver() + ", " +
              window->glVersion_ + ", " + (renderer ? renderer : "?"));
    return window;
}

Window::~Window() {
    if (!window_) return;  // Open failed before anything was made; it cleaned up itself
    gl::EndContext();
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The last SDL user shuts SDL down fully, which also closes its D-Bus connection.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    g_windowOpen = false;
}

int Window::Width() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &w, &h);
    return w;
}

int Window::Height() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &w, &h);
    return h;
}

void Window::Present() {
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
}

void Window::SetVsync(bool on) {
    // Adaptive sync first (tears only when late), then plain; the offscreen driver may refuse
    // both, which only means frames are not paced by the display.
    if (on && SDL_GL_SetSwapInterval(-1) == 0) return;
    if (SDL_GL_SetSwapInterval(on ? 1 : 0) != 0)
        Log::Info(std::string("[RENDER] vsync not available here: ") + SDL_GetError());
}

void Window::SetFullscreen(bool on) {
    if (SDL_SetWindowFullscreen(static_cast<SDL_Window*>(window_),
                                on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning(std::string("[RENDER] fullscreen could not be changed: ") + SDL_GetError());
        return;
    }
    fullscreen_ = on;
}

}  // namespace boleia::render

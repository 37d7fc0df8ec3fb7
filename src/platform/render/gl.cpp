// Loads the GL entry points through SDL and keeps track of the one live GL context.
#include "platform/render/gl.h"

#include <SDL.h>

namespace boleia::render::gl {

Api api;

namespace {
uint64_t g_generation = 0;      // of the live context, 0 when none
uint64_t g_lastGeneration = 0;  // never reused, so an old object never matches a new context
bool g_gles = false;
}  // namespace

bool Load(std::string* error) {
    Api loaded;
    const char* missing = nullptr;
#define BOLEIA_GL_LOAD(type, name)                                           \
    loaded.name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name)); \
    if (!loaded.name && !missing) missing = "gl" #name;
    BOLEIA_GL_FUNCTIONS(BOLEIA_GL_LOAD)
#undef BOLEIA_GL_LOAD
    if (missing) {
        if (error) *error = std::string("OpenGL function missing: ") + missing;
        return false;
    }
    api = loaded;
    return true;
}

uint64_t ContextGeneration() {
    return g_generation;
}

void BeginContext(bool gles) {
    g_generation = ++g_lastGeneration;
    g_gles = gles;
}

void EndContext() {
    g_generation = 0;
    api = Api{};
}

bool IsGles() {
    return g_gles;
}

const char* ShaderPreamble() {
    return g_gles ? "#version 300 es\nprecision highp float;\nprecision mediump sampler2D;\n"
                  : "#version 330 core\n";
}

}  // namespace boleia::render::gl

// Shader compilation with the context's GLSL preamble and readable error logs.
#include "platform/render/shader.h"

#include "platform/render/gl.h"

namespace boleia::render::gl {
namespace {

// Returns 0 on failure, with the shader object already deleted. The preamble goes in as the first
// string because a #version line must precede all other code.
GLuint Compile(GLenum kind, const char* body, std::string* error) {
    const char* sources[] = {ShaderPreamble(), body};
    GLuint shader = api.CreateShader(kind);
    api.ShaderSource(shader, 2, sources, nullptr);
    api.CompileShader(shader);
    GLint ok = 0;
    api.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // A longer log is cut to 1023 characters plus the terminator.
        char log[1024] = {};
        api.GetShaderInfoLog(shader, sizeof log, nullptr, log);
        if (error)
            *error =
                std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
        api.DeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

// Each early return deletes what was created before it, so a failed build leaves no GL objects
// behind. *error describes the first stage that failed.
uint32_t BuildProgram(const char* vertexBody, const char* fragmentBody,
                      const std::vector<std::string>& attributes, std::string* error) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertexBody, error);
    if (!vs) return 0;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentBody, error);
    if (!fs) {
        api.DeleteShader(vs);
        return 0;
    }
    GLuint program = api.CreateProgram();
    api.AttachShader(program, vs);
    api.AttachShader(program, fs);
    // Locations take effect only at link time, so they are bound before it. The first name gets
    // location 0, the second 1, and so on.
    for (size_t i = 0; i < attributes.size(); ++i)
        api.BindAttribLocation(program, static_cast<GLuint>(i), attributes[i].c_str());
    api.LinkProgram(program);
    api.DeleteShader(vs);  // flagged for deletion; they go with the program
    api.DeleteShader(fs);
    GLint ok = 0;
    api.GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        api.GetProgramInfoLog(program, sizeof log, nullptr, log);
        if (error) *error = std::string("shader link: ") + log;
        api.DeleteProgram(program);
        return 0;
    }
    return program;
}

}  // namespace boleia::render::gl

// Compiles and links GLSL programs for the current context (private to the renderer).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace boleia::render::gl {

// Bodies are written without a #version line; the context's preamble is put in front, so the
// same text compiles as GLSL 3.30 core and GLSL ES 3.00. `attributes` fixes attribute
// locations by position. Returns the program name, or 0 with the compiler's log in *error.
uint32_t BuildProgram(const char* vertexBody, const char* fragmentBody,
                      const std::vector<std::string>& attributes, std::string* error);

}  // namespace boleia::render::gl

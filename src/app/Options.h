// Command-line options of the game executable.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace boleia {

struct Options {
    bool headless = false;
    bool fullscreen = false;
    bool gles = false;   // --gles: an OpenGL ES 3.0 context, the phones' path
    bool touch = false;  // --touch: played as a phone: touches only, no keyboard or mouse
    int width = 1280, height = 720;
    std::string script;
    std::string dataDir;
    std::optional<unsigned long long> seed;
    std::optional<float> fixedDt;
    std::string culture;
    std::vector<std::string> settings;  // --set key=value
    bool help = false;
};

// Parses argv; false with *error on a bad option.
bool ParseOptions(int argc, char** argv, Options* out, std::string* error);
const char* UsageText();

}  // namespace boleia

// Command-line parsing for boleia.
#include "app/Options.h"

#include <cstdlib>
#include <string_view>

namespace boleia {

// Turns the command line into an Options record and supplies the help text that goes with it.
// ParseOptions walks argv once, left to right, writes each recognised option straight into out and
// stops at the first bad one with a message in error. Nothing is rolled back on failure, so out
// may already hold the options read before the bad one. A single-valued option given twice keeps
// its last value. The usage text repeats the option names and defaults by hand, so a new branch in
// the parser needs a line there too.
const char* UsageText() {
    return "usage: boleia [options]\n"
           "  --headless           run without a window (tests, bots, servers)\n"
           "  --window WxH         window size (default 1280x720)\n"
           "  --fullscreen         borderless full screen\n"
           "  --gles               draw through OpenGL ES 3.0, as phones do\n"
           "  --touch              play as on a phone: touches only (the mouse is one\n"
           "                       finger), no keyboard or mouse shortcuts\n"
           "  --script FILE        play the game from a script; exit 0 when every line held\n"
           "  --data-dir DIR       where progress is kept (default $XDG_DATA_HOME/boleia)\n"
           "  --seed N             seed of the random source\n"
           "  --fixed-dt S         every frame lasts S seconds (repeatable runs)\n"
           "  --culture C          number format, e.g. pt-BR or en-US (default: from LANG;\n"
           "                       pt-BR when that is C, POSIX, unset or unknown)\n"
           "  --set KEY=VALUE      an operator setting (repeatable), e.g. "
           "servicesAddress=http://host:port\n"
           "  --help               this text\n";
}

bool ParseOptions(int argc, char** argv, Options* out, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Holds i by reference and advances it, so the loop's own increment then steps past the
        // value. For "--seed 7" at i = 1 it returns argv[2] and leaves i at 2, and the loop goes
        // on at 3. The next argument is taken whatever it looks like: "--script --gles" makes
        // "--gles" the file name.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                *error = std::string(name) + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        if (arg == "--headless") {
            out->headless = true;
        } else if (arg == "--fullscreen") {
            out->fullscreen = true;
        } else if (arg == "--gles") {
            out->gles = true;
        } else if (arg == "--touch") {
            out->touch = true;
        } else if (arg == "--help" || arg == "-h") {
            // Parsing goes on after this, so a bad option later on the line still makes the whole
            // call fail.
            out->help = true;
        } else if (arg == "--window") {
            const char* v = value("--window");
            if (!v) return false;
            int w = 0, h = 0;
            // Both numbers must be read, so "1280" alone is refused. The limits are inclusive:
            // 160x120 and 16384x16384 pass.
            if (std::sscanf(v, "%dx%d", &w, &h) != 2 || w < 160 || h < 120 || w > 16384 ||
                h > 16384) {
                *error = "--window takes WxH, e.g. 1280x720";
                return false;
            }
            out->width = w;
            out->height = h;
        } else if (arg == "--script") {
            const char* v = value("--script");
            if (!v) return false;
            out->script = v;
        } else if (arg == "--data-dir") {
            const char* v = value("--data-dir");
            if (!v) return false;
            out->dataDir = v;
        } else if (arg == "--seed") {
            const char* v = value("--seed");
            if (!v) return false;
            char* end = nullptr;
            unsigned long long seed = std::strtoull(v, &end, 10);
            // The number must reach the end of the text: "12x" leaves end at the x and is refused.
            if (!end || *end) {
                *error = "--seed takes a whole number";
                return false;
            }
            out->seed = seed;
        } else if (arg == "--fixed-dt") {
            const char* v = value("--fixed-dt");
            if (!v) return false;
            char* end = nullptr;
            float dt = std::strtof(v, &end);
            // Written as !(dt > 0) rather than dt <= 0 so that NaN, which compares false with
            // everything, is refused too. Exactly 1 is accepted.
            if (!end || *end || !(dt > 0) || dt > 1) {
                *error = "--fixed-dt takes seconds between 0 and 1, e.g. 0.016667";
                return false;
            }
            out->fixedDt = dt;
        } else if (arg == "--culture") {
            const char* v = value("--culture");
            if (!v) return false;
            out->culture = v;
        } else if (arg == "--set") {
            const char* v = value("--set");
            if (!v) return false;
            // Kept as raw text in command-line order; the KEY=VALUE form is not checked here.
            out->settings.emplace_back(v);
        } else {
            *error = "unknown option " + std::string(arg);
            return false;
        }
    }
    return true;
}

}  // namespace boleia

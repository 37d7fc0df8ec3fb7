// ScriptDriver: plays the game from a script, for QA, bots and tests.
//
// One command a line, '#' comments, arguments with blanks in double quotes. Each command
// takes at least one frame. Leading `set-pref` lines are applied before the first scene
// loads. Failed lines are printed with their number and what was found; the last line is
// "script: N passed, M failed". The commands are those of the command table
// (command_table.h); `help` lists them.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/automation/command_table.h"
#include "platform/core/fields.h"
#include "platform/core/world.h"

namespace boleia {

class Store;

// What a running script keeps from one frame, and one command, to the next.
struct ScriptState {
    double waitUntil = 0;      // `wait` (game s) and `wait-scene` (real s): when the wait ends
    std::u32string typing;     // `type`: the text being typed...
    size_t typed = 0;          // ...and how many of its characters are in
    std::string releaseKey;    // `key`: let go at the start of the next step
    int tapStage = 0;          // `click` in touch-only play: where its tap is...
    float tapX = 0, tapY = 0;  // ...and the window pixel it touches
    std::map<std::string, FieldValue> remembered;  // `remember NAME REF`
};

class ScriptDriver {
public:
    struct Line {
        int number;
        std::vector<std::string> words;
    };

    // Parses the script; false with *error when the file cannot be read. Lines that do not
    // parse fail when they are reached.
    bool Load(const std::filesystem::path& file, std::string* error);
    bool LoadText(const std::string& text);

    // Applies the leading set-pref lines to the store (before the first scene).
    void ApplyLeadingPrefs(Store& store);

    // Runs after each frame (after rendering, before presenting). False once finished.
    bool Step(World& world);
    bool finished() const { return next_ >= lines_.size() && !active_; }
    int passed() const { return passed_; }
    int failed() const { return failed_; }
    std::string Summary() const;

    // Takes a screenshot of the frame just drawn; set by the app when a window exists.
    std::function<bool(const std::filesystem::path&, std::string*)> screenshot;
    // Where output lines go (stdout by default).
    std::function<void(const std::string&)> print;
    // Writes one output line through `print`.
    void Out(const std::string& text) const;

private:
    enum class Outcome { Done, Wait };
    Outcome Run(World& world, const Line& line, bool first);
    void Pass() { ++passed_; }
    void Fail(const Line& line, const std::string& message);

    std::vector<Line> lines_;
    size_t next_ = 0;
    bool active_ = false;  // the current command spans frames
    size_t current_ = 0;
    ScriptState state_;
    int passed_ = 0, failed_ = 0;
};

}  // namespace boleia

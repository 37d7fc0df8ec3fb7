// ScriptDriver: plays the game from a script, for QA, bots and tests.
//
// One command a line, '#' comments, arguments with blanks in double quotes. Each command
// takes at least one frame. Leading `set-pref` lines are applied before the first scene
// loads. Failed lines are printed with their number and what was found; the last line is
// "script: N passed, M failed".
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/fields.h"
#include "platform/core/world.h"

namespace boleia {

class Store;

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

    // Commands added by other parts of the game (e.g. driving commands). A handler is called
    // every frame while its command runs: `first` on the first call; it returns true when the
    // command is over, and sets *failure (non-empty) when it failed.
    using CommandHandler = std::function<bool(World& world, const std::vector<std::string>& words,
                                              bool first, std::string* failure)>;
    static void RegisterCommand(const std::string& name, CommandHandler handler);

    // Takes a screenshot of the frame just drawn; set by the app when a window exists.
    std::function<bool(const std::filesystem::path&, std::string*)> screenshot;
    // Where output lines go (stdout by default).
    std::function<void(const std::string&)> print;

private:
    enum class Outcome { Done, Wait };
    Outcome Run(World& world, const Line& line, bool first);
    void Pass() { ++passed_; }
    void Fail(const Line& line, const std::string& message);
    void Out(const std::string& text) const;
    void Dump(World& world) const;
    bool ExpandRemembered(const std::string& text, std::string* out) const;

    std::vector<Line> lines_;
    std::vector<std::pair<int, std::string>> parseErrors_;
    size_t next_ = 0;
    bool active_ = false;  // the current command spans frames
    size_t current_ = 0;
    double waitUntil_ = 0;
    size_t typed_ = 0;
    std::u32string typing_;
    std::string releaseKey_;
    int passed_ = 0, failed_ = 0;
    std::map<std::string, FieldValue> remembered_;  // `remember NAME REF`
};

}  // namespace boleia

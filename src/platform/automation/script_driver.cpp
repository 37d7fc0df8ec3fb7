// ScriptDriver: parsing a script, stepping through its lines, and the report. The commands
// themselves are in the command table (command_table.h, commands_*.cpp).
#include "platform/automation/script_driver.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/automation/builtin_commands.h"
#include "platform/automation/ref_path.h"
#include "platform/input/input.h"
#include "platform/store/store.h"

namespace boleia {

bool ScriptDriver::Load(const std::filesystem::path& file, std::string* error) {
    std::error_code ec;
    // The error_code overload keeps a missing path from throwing: it counts as no folder and falls
    // through to the open check below. Folders are refused first because on some platforms opening
    // one as a stream succeeds and would read as an empty script.
    if (std::filesystem::is_directory(file, ec)) {
        if (error) *error = "script " + file.string() + " is a folder; name a script file";
        return false;
    }
    std::ifstream in(file);
    if (!in) {
        if (error) *error = "cannot read script " + file.string();
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return LoadText(text.str());
}

// Appends to lines_ and returns true even for malformed text, since a bad line only becomes a
// failure when Run reaches it. Numbers count blank and comment lines too, so reports match the
// file.
bool ScriptDriver::LoadText(const std::string& text) {
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        // getline strips only the '\n', so a CRLF script would otherwise leave '\r' on the last
        // word of each line.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        size_t first = raw.find_first_not_of(" \t");
        if (first == std::string::npos || raw[first] == '#') continue;
        std::string error;
        std::vector<std::string> words = SplitWords(raw, &error);
        if (!error.empty()) {
            // The marker takes the place of the command name and the parser's message follows as
            // words[1], where Run looks for it.
            lines_.push_back({number, {"<parse-error>", error}});
            continue;
        }
        lines_.push_back({number, std::move(words)});
    }
    return true;
}

// Moves next_ past each line it applies, so Step begins at the first other command and these are
// not run twice. Their results count in the same totals.
void ScriptDriver::ApplyLeadingPrefs(Store& store) {
    while (next_ < lines_.size() && lines_[next_].words[0] == "set-pref") {
        const Line& line = lines_[next_++];
        std::string failure;
        if (commands::ApplySetPref(store, line.words, &failure))
            Pass();
        else
            Fail(line, failure);
    }
    store.Save();
}

void ScriptDriver::Out(const std::string& text) const {
    if (print)
        print(text);
    else
        std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

void ScriptDriver::Fail(const Line& line, const std::string& message) {
    ++failed_;
    std::string command;
    for (const std::string& w : line.words) command += (command.empty() ? "" : " ") + w;
    Out("line " + std::to_string(line.number) + ": " + command + ": " + message);
}

std::string ScriptDriver::Summary() const {
    return "script: " + std::to_string(passed_) + " passed, " + std::to_string(failed_) + " failed";
}

bool ScriptDriver::Step(World& world) {
    // A key pressed by an earlier step goes up before any command runs, and clearing the name
    // makes that happen once.
    if (!state_.releaseKey.empty()) {
        if (Input* input = world.GetSystem<Input>()) input->QueueKey(state_.releaseKey, false);
        state_.releaseKey.clear();
    }
    if (active_) {
        if (Run(world, lines_[current_], false) == Outcome::Wait) return true;
        active_ = false;
        return !finished();
    }
    // For a waiting command at index 3, current_ stays 3 and next_ is already 4; active_ keeps
    // finished() false even if that was the last line.
    if (next_ >= lines_.size()) return false;
    current_ = next_++;
    if (Run(world, lines_[current_], true) == Outcome::Wait) active_ = true;
    return !finished();
}

ScriptDriver::Outcome ScriptDriver::Run(World& world, const Line& line, bool first) {
    const std::string& name = line.words[0];
    if (name == "<parse-error>") {
        Fail(line, line.words.size() > 1 ? line.words[1] : "cannot parse");
        return Outcome::Done;
    }
    const ScriptCommand* command = FindCommand(name);
    if (!command) {
        Fail(line, "unknown command '" + name + "'");
        Out("commands: " + CommandNames() + " (help NAME explains one)");
        return Outcome::Done;
    }
    CommandCall call{world, line.words, first, state_, *this, {}};
    // False with no failure text means "call me again next frame", with first then false. False
    // with a failure text ends the command as failed.
    if (!command->run(call) && call.failure.empty()) return Outcome::Wait;
    if (call.failure.empty())
        Pass();
    else
        Fail(line, call.failure);
    return Outcome::Done;
}

}  // namespace boleia

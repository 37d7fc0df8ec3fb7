// The script driver's command table: every command a script can use, the built-in ones and
// those other parts add (driving), each with its usage line and one line of help. The driver
// runs commands only through this table, and its help text (`help`, and what it prints after
// an unknown command) is made from it.
//
// A handler is called every frame while its command runs, with `first` set on the first call.
// It returns true when the command is over; the command failed when it set `failure`.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/world.h"

namespace boleia {

class ScriptDriver;
struct ScriptState;

// One frame of one running command.
struct CommandCall {
    World& world;
    const std::vector<std::string>& words;  // words[0] is the command's name
    bool first;                             // the command's first frame
    ScriptState& state;                     // what the script keeps between frames and commands
    const ScriptDriver& driver;             // its output and screenshot hooks
    std::string failure;                    // non-empty: the command failed

    size_t argc() const { return words.size() - 1; }
    // Ends the command as failed; true (over), so that a handler can `return call.Fail(...)`.
    bool Fail(std::string message);
    // False, with the failure "usage: USAGE", unless the command has exactly n arguments.
    bool Need(size_t n, std::string_view usage);
    // The object REF names (the UI laid out first), or null with the failure set.
    GameObject* ResolveObject(const std::string& ref);
};

using CommandHandler = std::function<bool(CommandCall& call)>;

struct ScriptCommand {
    std::string name;   // the first word of its lines
    std::string usage;  // e.g. "wait-scene NAME [S]"
    std::string help;   // one line: what it does, when it fails
    CommandHandler run;
};

// Adds a command, or replaces the one of the same name in its place.
void RegisterCommand(ScriptCommand command);
// The command of that name, or null.
const ScriptCommand* FindCommand(std::string_view name);
// Every command in the order of registration: the built-ins, the driving ones, then others.
const std::deque<ScriptCommand>& RegisteredCommands();
// "wait, wait-scene, click, ...": the names, as the driver lists them after an unknown command.
std::string CommandNames();
// The usage line and the help of one command, as `help` prints them.
std::string HelpLine(const ScriptCommand& command);

// Registers the built-in commands, then the driving ones (drive_commands.h). The table calls it
// on its first use, so no command depends on the order in which static objects are initialised
// or on the linker keeping an object nobody calls; calling it again does nothing.
void RegisterScriptCommands();

}  // namespace boleia

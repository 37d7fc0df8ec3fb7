// The script driver's command table, the calls its handlers receive, and the helpers the
// built-in commands share.
#include "platform/automation/command_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/automation/builtin_commands.h"
#include "platform/automation/drive_commands.h"
#include "platform/automation/ref_path.h"
#include "platform/ui/ui_system.h"

namespace boleia {

// [SECTION] The table
namespace {

// A deque: registering a command never moves the others, so a found command stays valid.
std::deque<ScriptCommand>& Table() {
    static std::deque<ScriptCommand> table;
    return table;
}

}  // namespace

void RegisterScriptCommands() {
    static bool registered = false;
    if (registered) return;
    registered = true;  // first: RegisterCommand comes back here
    commands::RegisterWaitCommands();
    commands::RegisterUiCommands();
    commands::RegisterTouchCommands();
    commands::RegisterExpectCommands();
    commands::RegisterWaitTwins();
    commands::RegisterStoreCommands();
    commands::RegisterOutputCommands();
    RegisterDriveCommands();
    commands::RegisterNetStatsCommands();
}

void RegisterCommand(ScriptCommand command) {
    RegisterScriptCommands();  // the built-ins keep the first places
    for (ScriptCommand& c : Table())
        if (c.name == command.name) {
            c = std::move(command);
            return;
        }
    Table().push_back(std::move(command));
}

const ScriptCommand* FindCommand(std::string_view name) {
    RegisterScriptCommands();
    for (const ScriptCommand& c : Table())
        if (c.name == name) return &c;
    return nullptr;
}

const std::deque<ScriptCommand>& RegisteredCommands() {
    RegisterScriptCommands();
    return Table();
}

std::string CommandNames() {
    std::string names;
    for (const ScriptCommand& c : RegisteredCommands())
        names += (names.empty() ? "" : ", ") + c.name;
    return names;
}

std::string HelpLine(const ScriptCommand& command) {
    constexpr size_t kUsageWidth = 37;  // the longest usage line and two blanks
    std::string line = command.usage;
    line.append(std::max<size_t>(2, kUsageWidth - std::min(kUsageWidth, line.size())), ' ');
    return line + command.help;
}

// [SECTION] One call
bool CommandCall::Fail(std::string message) {
    failure = std::move(message);
    return true;
}

bool CommandCall::Need(size_t n, std::string_view usage) {
    if (argc() == n) return true;
    Fail("usage: " + std::string(usage));
    return false;
}

GameObject* CommandCall::ResolveObject(const std::string& ref) {
    if (UISystem* ui = world.GetSystem<UISystem>()) ui->Layout(world);
    RefResult r = ResolveRef(world, ref);
    if (!r.ok()) {
        Fail(r.error);
        return nullptr;
    }
    if (!r.object) Fail(ref + " names a value, not an object");
    return r.object;
}

// [SECTION] Helpers the built-in commands share
namespace commands {

bool ParseNumber(const std::string& text, double* out) {
    char* end = nullptr;
    *out = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && !text.empty();
}

bool NumbersMatch(double expected, double found) {
    double scale = std::max(std::abs(expected), std::abs(found));
    return std::abs(expected - found) <= 1e-4 * std::max(scale, 1e-30) ||
           std::abs(expected - found) < 1e-12;
}

std::string FormatNumber(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

std::string Quote(const std::string& text) {
    return "\"" + text + "\"";
}

}  // namespace commands
}  // namespace boleia

// Log: records every line and prints those at or above the print level to stderr.
#include "platform/core/log.h"

#include <cstdio>
#include <mutex>

namespace boleia::Log {
namespace {

struct LogState {
    std::mutex mutex;
    std::vector<LogLine> lines;
    LogLevel printLevel = LogLevel::Info;
};

LogState& State() {
    static LogState state;
    return state;
}

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

}  // namespace

void Write(LogLevel level, std::string_view text) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    // Keep memory bounded on long runs: a server left up for days would otherwise grow.
    if (s.lines.size() >= 200000) s.lines.erase(s.lines.begin(), s.lines.begin() + 100000);
    s.lines.push_back({level, std::string(text)});
    if (level >= s.printLevel) {
        std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), int(text.size()), text.data());
    }
}

void SetPrintLevel(LogLevel level) {
    std::lock_guard lock(State().mutex);
    State().printLevel = level;
}

std::vector<LogLine> Lines() {
    std::lock_guard lock(State().mutex);
    return State().lines;
}

bool Contains(std::string_view text) {
    std::lock_guard lock(State().mutex);
    for (const LogLine& line : State().lines)
        if (line.text.find(text) != std::string::npos) return true;
    return false;
}

size_t Count() {
    std::lock_guard lock(State().mutex);
    return State().lines.size();
}

void Clear() {
    std::lock_guard lock(State().mutex);
    State().lines.clear();
}

}  // namespace boleia::Log

// Leveled stderr log of the services.
#include "services/log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace boleia::services {

namespace {
// Keeps one threshold for the whole process and prints the lines that reach it. The threshold is
// atomic and read without the mutex, so a dropped line never waits for one being printed.
std::atomic<int> g_level{static_cast<int>(LogLevel::Info)};
std::mutex g_writeMutex;
const char* Name(LogLevel l) {
    switch (l) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
        default:
            return "";
    }
}
}  // namespace

bool ParseLogLevel(std::string_view text, LogLevel* out) {
    struct Entry {
        std::string_view name;
        LogLevel level;
    };
    static constexpr Entry kLevels[] = {{"debug", LogLevel::Debug},     {"info", LogLevel::Info},
                                        {"warning", LogLevel::Warning}, {"warn", LogLevel::Warning},
                                        {"error", LogLevel::Error},     {"off", LogLevel::Off}};
    for (const auto& e : kLevels) {
        // Matching is exact and case-sensitive; when nothing matches, *out keeps its old value.
        if (e.name == text) {
            *out = e.level;
            return true;
        }
    }
    return false;
}

namespace slog {
void SetLevel(LogLevel level) {
    g_level.store(static_cast<int>(level));
}
LogLevel Level() {
    return static_cast<LogLevel>(g_level.load());
}
void Write(LogLevel level, std::string_view text) {
    // At Warning (2), Info (1) is dropped and Error (3) passes. At Off (4) every lower level is
    // dropped; the second test stops a line written at Off itself, since 4 < 4 is false.
    if (static_cast<int>(level) < g_level.load() || level == LogLevel::Off) return;
    std::lock_guard lock(g_writeMutex);
    // A string_view need not end in a null, so the precision bounds the read.
    std::fprintf(stderr, "[services] %s: %.*s\n", Name(level), static_cast<int>(text.size()),
                 text.data());
}
}  // namespace slog

}  // namespace boleia::services

// Service log: leveled lines to stderr. Never pass tokens, keys or secrets to it.
#pragma once

#include <string>
#include <string_view>

namespace boleia::services {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3, Off = 4 };

// Reads "debug", "info", "warning" (or "warn"), "error", "off"; false on anything else.
bool ParseLogLevel(std::string_view text, LogLevel* out);

namespace slog {
void SetLevel(LogLevel level);  // process-wide; default Info
LogLevel Level();
void Write(LogLevel level, std::string_view text);  // thread-safe
inline void Debug(std::string_view t) {
    Write(LogLevel::Debug, t);
}
inline void Info(std::string_view t) {
    Write(LogLevel::Info, t);
}
inline void Warning(std::string_view t) {
    Write(LogLevel::Warning, t);
}
inline void Error(std::string_view t) {
    Write(LogLevel::Error, t);
}
}  // namespace slog

}  // namespace boleia::services

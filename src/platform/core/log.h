// Log: one process-wide log with levels. Lines go to stderr and into an in-memory
// record that tests and the automation driver read (expect-log).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace boleia {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

struct LogLine {
    LogLevel level;
    std::string text;
};

namespace Log {

void Write(LogLevel level, std::string_view text);  // thread-safe
inline void Debug(std::string_view text) {
    Write(LogLevel::Debug, text);
}
inline void Info(std::string_view text) {
    Write(LogLevel::Info, text);
}
inline void Warning(std::string_view text) {
    Write(LogLevel::Warning, text);
}
inline void Error(std::string_view text) {
    Write(LogLevel::Error, text);
}

void SetPrintLevel(LogLevel level);    // lines below it are recorded but not printed
std::vector<LogLine> Lines();          // copy of every recorded line, oldest first
bool Contains(std::string_view text);  // some recorded line contains text
size_t Count();                        // lines recorded so far
void Clear();                          // forget the recorded lines (tests)

}  // namespace Log
}  // namespace boleia

// Date patterns and the replaceable local clock.
#include "platform/format/date_format.h"

#include <mutex>

namespace boleia {
namespace {

// The sign is added after padding and does not count towards the width, so Padded(-5, 2) gives
// "-05"; a number longer than the width is never cut.
std::string Padded(long value, size_t width) {
    const bool negative = value < 0;
    std::string digits = std::to_string(negative ? -value : value);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return negative ? "-" + digits : digits;
}

struct ClockState {
    std::mutex mutex;
    std::function<std::time_t()> clock;
};

// Built on the first call, so the clock can be used while other statics are still being
// initialised.
ClockState& Clock() {
    static ClockState state;
    return state;
}

}  // namespace

std::string FormatDate(const std::tm& time, std::string_view pattern) {
    std::string out;
    size_t i = 0;
    while (i < pattern.size()) {
        const char ch = pattern[i];
        if (ch == '\\') {
            // A backslash at the very end has nothing to escape and is dropped; the step of two
            // then ends the loop.
            if (i + 1 < pattern.size()) out += pattern[i + 1];
            i += 2;
            continue;
        }
        if (ch == '\'' || ch == '"') {
            // Only the same kind of quote closes the text, so "it's" in double quotes keeps its
            // apostrophe, and a backslash in here is copied. Without a closing quote the rest of
            // the pattern is literal.
            const size_t close = pattern.find(ch, i + 1);
            const size_t end = close == std::string_view::npos ? pattern.size() : close;
            out += pattern.substr(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == ch) ++run;
        const long year = long(time.tm_year) + 1900;
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        const long hour12 = time.tm_hour % 12 == 0 ? 12 : time.tm_hour % 12;
        switch (ch) {
            case 'd':
                out += Padded(time.tm_mday, run >= 2 ? 2 : 1);
                break;
            case 'M':
                out += Padded(long(time.tm_mon) + 1, run >= 2 ? 2 : 1);
                break;
            case 'y':
                // For 2005, "y" gives "5", "yy" gives "05", "yyyy" gives "2005" and "yyyyy" gives
                // "02005".
                out += run <= 2 ? Padded(year % 100, run) : Padded(year, run);
                break;
            case 'H':
                out += Padded(time.tm_hour, run >= 2 ? 2 : 1);
                break;
            case 'h':
                out += Padded(hour12, run >= 2 ? 2 : 1);
                break;
            case 'm':
                out += Padded(time.tm_min, run >= 2 ? 2 : 1);
                break;
            case 's':
                out += Padded(time.tm_sec, run >= 2 ? 2 : 1);
                break;
            default:
                out.append(run, ch);
                break;
        }
        i += run;
    }
    return out;
}

std::tm LocalNow() {
    std::function<std::time_t()> clock;
    {
        ClockState& s = Clock();
        std::lock_guard lock(s.mutex);
        // The function is copied under the lock and called after it is released, so a clock that
        // itself calls LocalNow or SetClockForTests does not deadlock.
        clock = s.clock;
    }
    const std::time_t now = clock ? clock() : std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

void SetClockForTests(std::function<std::time_t()> clock) {
    ClockState& s = Clock();
    std::lock_guard lock(s.mutex);
    s.clock = std::move(clock);
}

}  // namespace boleia

// Local date and time, and date patterns of letter tokens ("dd/MM/yyyy HH:mm").
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace boleia {

// Tokens: d dd (day), M MM (month), yy yyyy (year; y/yyy.. too), H HH (0-23 hour), h hh
// (1-12 hour), m mm (minute), s ss (second). Quoted text ('...' or "...") and a character after
// a backslash are copied; every other character, '/' and ':' included, is copied as it is, so
// the stored texts look the same on every device. Out-of-range fields are written as they are.
std::string FormatDate(const std::tm& time, std::string_view pattern);

// The local date and time now, from the clock below.
std::tm LocalNow();

// Replaces the clock (seconds since the epoch) that LocalNow reads; an empty function puts the
// system clock back. For tests.
void SetClockForTests(std::function<std::time_t()> clock);

}  // namespace boleia

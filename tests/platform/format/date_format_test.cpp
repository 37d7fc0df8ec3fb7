// Date patterns and the replaceable clock.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/format/format.h"

namespace boleia {
namespace {

// Builds calendar times by hand, formats them with date patterns and checks that the local time
// can come from a replaced clock. Callers pass ordinary years and months, which are shifted to the
// tm convention of years since 1900 and months from zero. Weekday and day of year stay zero, so
// patterns here use only the date and time fields that are set.
std::tm MakeTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

struct DateCase {
    const char* pattern;
    const char* expected;
};

class DatePatterns : public ::testing::TestWithParam<DateCase> {};

TEST_P(DatePatterns, Format) {
    const std::tm t = MakeTime(2025, 3, 7, 9, 5, 4);
    EXPECT_EQ(FormatDate(t, GetParam().pattern), GetParam().expected);
}

// One letter prints without padding and two pad to two digits. Quoted or backslashed text is
// copied literally, as are T, Z and the dash.
INSTANTIATE_TEST_SUITE_P(All, DatePatterns,
                         ::testing::Values(DateCase{"dd/MM/yyyy HH:mm", "07/03/2025 09:05"},
                                           DateCase{"yyyyMMdd_HHmmss", "20250307_090504"},
                                           DateCase{"d/M/yy H:m:s", "7/3/25 9:5:4"},
                                           DateCase{"hh:mm", "09:05"},
                                           DateCase{"'Data:' dd", "Data: 07"},
                                           DateCase{"\"y\"yyy", "y2025"}, DateCase{"\\d d", "d 7"},
                                           DateCase{"T-Z", "T-Z"}));

TEST(DateFormat, TwelveHourClockAndShortYears) {
    // Hour 0 is 12 on the twelve-hour clock and 0 on the other.
    EXPECT_EQ(FormatDate(MakeTime(2025, 12, 31, 0, 0, 0), "h hh H"), "12 12 0");
    EXPECT_EQ(FormatDate(MakeTime(2025, 12, 31, 13, 0, 0), "h HH"), "1 13");
    EXPECT_EQ(FormatDate(MakeTime(5, 1, 1, 0, 0, 0), "yyyy yy"), "0005 05");
}

TEST(DateFormat, LocalNowReadsTheInjectedClock) {
    const std::time_t fixed = 1700000000;
    SetClockForTests([fixed] { return fixed; });
    std::tm expected{};
    // Uses the machine's own time zone, so the comparison holds wherever the test runs.
    localtime_r(&fixed, &expected);
    const std::tm now = LocalNow();
    EXPECT_EQ(FormatDate(now, "yyyyMMdd_HHmmss"), FormatDate(expected, "yyyyMMdd_HHmmss"));

    // An empty function puts the real clock back for later tests.
    SetClockForTests({});
    const std::tm real = LocalNow();
    EXPECT_GE(real.tm_year + 1900, 2024);
}

}  // namespace
}  // namespace boleia

// The day-length setting: the stored minutes set the sky calendar's rate, bad values are
// brought back into range, and a change is kept in the store.
#include "controls/DayLengthSetting.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/test_world.h"

namespace boleia {
namespace {

// Checks how the stored day length becomes the sky calendar's rate. The setting and the calendar
// sit on one object, and the rate is 24 divided by the length in real minutes: a day has 1440 game
// minutes and a length of m lasts 60m seconds, so 12 minutes give 2 game minutes per second. The
// separate stored flag tells an absent value, which gives the default, from a stored zero, which
// is raised to 1.
struct DayLengthCase {
    const char* what;
    bool stored;
    float storedMinutes;
    float wantMinutes;
};

class DayLength : public ::testing::TestWithParam<DayLengthCase> {};

TEST_P(DayLength, TheStoredLengthSetsTheCalendarsRate) {
    const DayLengthCase& c = GetParam();
    test::TestWorld tw;
    // The value goes into the store before the setting is built, because the checks follow
    // EndBuild directly with no step in between.
    if (c.stored) tw.store().SetFloat(DayLengthSetting::kKey, c.storedMinutes);
    World& world = tw.world();
    world.BeginBuild();
    GameObject* sky = world.CreateObject("Sky");
    auto* calendar = sky->AddComponent<SkyCalendar>();
    auto* setting = sky->AddComponent<DayLengthSetting>();
    world.EndBuild();
    EXPECT_FLOAT_EQ(setting->dayLengthMinutes, c.wantMinutes) << c.what;
    EXPECT_FLOAT_EQ(calendar->minutesPerSecond, 24 / c.wantMinutes) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DayLength,
    ::testing::Values(DayLengthCase{"nothing stored: 24 real minutes", false, 0, 24},
                      DayLengthCase{"a stored 12 minutes", true, 12, 12},
                      DayLengthCase{"a stored hour", true, 60, 60},
                      DayLengthCase{"zero is one minute", true, 0, 1},
                      DayLengthCase{"too long is 240", true, 10000, 240},
                      DayLengthCase{"not a number is the default", true, std::nanf(""), 24}));

TEST(DayLengthSetting, ADefaultDayRunsAnHourOfGameTimeInOneRealMinute) {
    test::TestWorld tw(0.05f);
    World& world = tw.world();
    world.BeginBuild();
    GameObject* sky = world.CreateObject("Sky");
    auto* calendar = sky->AddComponent<SkyCalendar>();
    sky->AddComponent<DayLengthSetting>();
    world.EndBuild();
    calendar->SetTime(10, 0);
    tw.StepSeconds(60);
    EXPECT_EQ(calendar->hour, 11);
    // At the default of 24 minutes the rate is 1, so 60 seconds take 10:00 to 11:00. One minute
    // over is allowed for rounding in the summed steps, but falling short would leave the hour at
    // 10 and fail.
    EXPECT_LE(calendar->minute, 1);
}

TEST(DayLengthSetting, AChangeAppliesAndIsStored) {
    test::TestWorld tw;
    World& world = tw.world();
    world.BeginBuild();
    GameObject* sky = world.CreateObject("Sky");
    auto* calendar = sky->AddComponent<SkyCalendar>();
    auto* setting = sky->AddComponent<DayLengthSetting>();
    world.EndBuild();
    setting->SetDayLength(48);
    EXPECT_FLOAT_EQ(calendar->minutesPerSecond, 0.5f);
    // Reads through a reopened store, and the fallback of 0 keeps a missing key from passing as
    // 48.
    EXPECT_FLOAT_EQ(tw.ReopenStore()->GetFloat(DayLengthSetting::kKey, 0), 48);
}

}  // namespace
}  // namespace boleia

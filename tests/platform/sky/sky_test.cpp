// Sky calendar: the date and hour run at the set rate, and the sun and light follow them.
#include "platform/sky/sky.h"

#include <gtest/gtest.h>

#include "support/test_world.h"

namespace boleia {
namespace {

struct Moment {
    int day, month, year, hour, minute;
};

TEST(SkyCalendar, MinutesRollIntoHoursDaysMonthsAndYears) {
    struct Case {
        Moment start;
        double minutes;
        Moment expected;
    };
    const Case cases[] = {
        {{15, 1, 2024, 10, 59}, 1, {15, 1, 2024, 11, 0}},
        {{31, 1, 2023, 23, 59}, 1, {1, 2, 2023, 0, 0}},
        {{28, 2, 2023, 23, 30}, 30, {1, 3, 2023, 0, 0}},
        {{28, 2, 2024, 23, 30}, 30, {29, 2, 2024, 0, 0}},  // leap year
        {{31, 12, 2024, 22, 0}, 180, {1, 1, 2025, 1, 0}},
        {{30, 4, 2024, 12, 0}, 24 * 60 * 3, {3, 5, 2024, 12, 0}},
        {{1, 1, 2023, 0, 0}, 365.0 * 24 * 60, {1, 1, 2024, 0, 0}},
    };
    for (const Case& c : cases) {
        SkyCalendar sky;
        sky.minutesPerSecond = 1;
        ASSERT_TRUE(sky.SetDate(c.start.day, c.start.month, c.start.year));
        ASSERT_TRUE(sky.SetTime(c.start.hour, c.start.minute));
        sky.Advance(c.minutes);  // seconds, at one game minute per second
        EXPECT_EQ(sky.day, c.expected.day) << c.start.day << "/" << c.start.month;
        EXPECT_EQ(sky.month, c.expected.month) << c.start.day << "/" << c.start.month;
        EXPECT_EQ(sky.year, c.expected.year);
        EXPECT_EQ(sky.hour, c.expected.hour);
        EXPECT_EQ(sky.minute, c.expected.minute);
    }
}

TEST(SkyCalendar, RunsAtTheSetRateInTheWorld) {
    test::TestWorld tw(0.1f);
    auto* sky = tw.world().CreateObject("Sky")->AddComponent<SkyCalendar>();
    ASSERT_TRUE(sky->SetTime(8, 0));
    sky->minutesPerSecond = 2;
    tw.StepSeconds(30);  // 30 s x 2 = one game hour
    EXPECT_EQ(sky->hour, 9);
    EXPECT_EQ(sky->minute, 0);
    sky->minutesPerSecond = 0;  // stopped
    tw.StepSeconds(10);
    EXPECT_EQ(sky->hour, 9);
    EXPECT_EQ(sky->minute, 0);
    sky->minutesPerSecond = 0.5f;  // fractions of a minute carry over between frames
    tw.StepSeconds(12);
    EXPECT_EQ(sky->minute, 6);
    tw.world().time().timeScale = 0;  // paused game time stops the calendar
    tw.StepSeconds(10);
    EXPECT_EQ(sky->minute, 6);
}

TEST(SkyCalendar, RejectsDatesAndTimesThatDoNotExist) {
    SkyCalendar sky;
    ASSERT_TRUE(sky.SetDate(10, 3, 2024));
    EXPECT_FALSE(sky.SetDate(30, 2, 2024));
    EXPECT_FALSE(sky.SetDate(29, 2, 2023));
    EXPECT_FALSE(sky.SetDate(1, 13, 2024));
    EXPECT_FALSE(sky.SetTime(24, 0));
    EXPECT_FALSE(sky.SetTime(12, 60));
    EXPECT_EQ(sky.day, 10);
    EXPECT_EQ(sky.month, 3);
    EXPECT_EQ(SkyCalendar::DaysInMonth(13, 2024), 0);
}

TEST(SkyCalendar, SunIsBelowTheHorizonAtNightAndLightIsDim) {
    SkyCalendar sky;
    for (int month : {1, 4, 6, 9, 12}) {
        ASSERT_TRUE(sky.SetDate(15, month, 2024));
        ASSERT_TRUE(sky.SetTime(0, 0));
        EXPECT_LT(sky.sunDirection.y, 0) << month;
        EXPECT_TRUE(sky.isNight);
        EXPECT_NEAR(sky.lightIntensity, 0.10f, 0.01f);  // moonlight: a tenth of the sun
        EXPECT_LT(sky.ambientIntensity, 0.05f);
        EXPECT_GT(sky.lightDirection.y, 0);  // the moon lights from above
        ASSERT_TRUE(sky.SetTime(12, 0));
        EXPECT_GT(sky.sunElevationDeg, 40) << month;
        EXPECT_FALSE(sky.isNight);
        EXPECT_GT(sky.lightIntensity, 0.9f);
        EXPECT_GT(sky.skyColor.b, sky.skyColor.r);
    }
}

TEST(SkyCalendar, SeasonsOfTheSouthernHemisphere) {
    SkyCalendar sky;  // São Paulo, on the Tropic of Capricorn
    ASSERT_TRUE(sky.SetDate(21, 12, 2024));
    ASSERT_TRUE(sky.SetTime(12, 0));
    EXPECT_GT(sky.sunElevationDeg, 85);  // midsummer: overhead
    ASSERT_TRUE(sky.SetDate(21, 6, 2024));
    ASSERT_TRUE(sky.SetTime(12, 0));
    EXPECT_NEAR(sky.sunElevationDeg, 43, 2);  // midwinter: low in the north
    EXPECT_GT(sky.sunDirection.z, 0);
    ASSERT_TRUE(sky.SetTime(8, 0));
    EXPECT_GT(sky.sunDirection.x, 0);  // mornings in the east
    ASSERT_TRUE(sky.SetTime(16, 0));
    EXPECT_LT(sky.sunDirection.x, 0);
    // Winter days are shorter: at 6:30 the June sun is still down, the December one is up.
    ASSERT_TRUE(sky.SetTime(6, 30));
    EXPECT_LT(sky.sunElevationDeg, 0);
    ASSERT_TRUE(sky.SetDate(21, 12, 2024));
    EXPECT_GT(sky.sunElevationDeg, 0);
}

TEST(SkyCalendar, SunsetTurnsTheHorizonOrange) {
    SkyCalendar sky;
    ASSERT_TRUE(sky.SetDate(15, 3, 2024));
    ASSERT_TRUE(sky.SetTime(18, 0));
    EXPECT_NEAR(sky.sunElevationDeg, 0, 6);
    EXPECT_GT(sky.horizonColor.r, sky.horizonColor.b);
    EXPECT_GT(sky.lightColor.r, sky.lightColor.b);
    EXPECT_LT(sky.lightIntensity, 0.6f);
    EXPECT_GT(sky.lightIntensity, 0.05f);
}

}  // namespace
}  // namespace boleia

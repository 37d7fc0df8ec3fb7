// SeasonSystem: the season boundaries, the temperature ranges by season, region and period,
// one roll per period and a roll when crossing noon.
#include <gtest/gtest.h>

#include "jobs/LeituraClima.h"
#include "jobs/SeasonSystem.h"
#include "platform/core/log.h"
#include "support/test_world.h"

namespace boleia {
namespace {

using S = SeasonSystem::Season;
using R = SeasonSystem::Region;

// Feeds dates, regions, clock times and a vehicle's position into SeasonSystem and checks the
// season, temperature, period and region that result. SeasonOf is called without a world and the
// ranges through ApplySeasonChanges directly, while the period and region tests step a world and
// let the system read its surroundings. The last test covers the text that LeituraClima builds
// from the same season and temperature fields.
TEST(SeasonSystemDates, BoundariesAreInclusiveAndABadMonthKeepsTheSeason) {
    struct Case {
        int day, month;
        S season;
    } cases[] = {{20, 3, S::Summer},  {21, 3, S::Autumn},  {20, 6, S::Autumn},
                 {21, 6, S::Winter},  {22, 9, S::Winter},  {23, 9, S::Spring},
                 {20, 12, S::Spring}, {21, 12, S::Summer}, {1, 1, S::Summer}};
    for (const Case& c : cases) {
        // Starting from Winter means that the cases for other seasons pass only if SeasonOf writes
        // its output.
        S s = S::Winter;
        ASSERT_TRUE(SeasonSystem::SeasonOf(c.day, c.month, s));
        EXPECT_EQ(s, c.season) << c.day << "/" << c.month;
    }
    S kept = S::Spring;
    EXPECT_FALSE(SeasonSystem::SeasonOf(5, 13, kept));
    EXPECT_EQ(kept, S::Spring);
}

TEST(SeasonSystemTemperature, RangesFollowSeasonRegionAndPeriod) {
    struct Case {
        S season;
        R region;
        const char* period;
        float lo, hi;
    } cases[] = {
        {S::Summer, R::South, "Night", 20, 30},     {S::Winter, R::Southeast, "Morning", 5, 17},
        {S::Summer, R::North, "Afternoon", 35, 45}, {S::Autumn, R::Northeast, "Afternoon", 23, 33},
        {S::Spring, R::Midwest, "Night", 15, 25},   {S::Winter, R::South, "Morning", 2, 12},
    };
    test::TestWorld t;
    GameObject* go = t.world().CreateObject("Estacoes");
    auto* s = go->AddComponent<SeasonSystem>();
    for (const Case& c : cases) {
        s->currentSeason = c.season;
        s->currentRegion = c.region;
        float lo = 1e9f, hi = -1e9f;
        // The temperature is random, so one call proves little. With an even spread over ten
        // degrees, the chance that 400 rolls all miss the lowest degree is 0.9 to the power 400,
        // which is negligible.
        for (int i = 0; i < 400; ++i) {
            s->ApplySeasonChanges(c.period);
            lo = std::min(lo, s->currentTemperature);
            hi = std::max(hi, s->currentTemperature);
        }
        EXPECT_GE(lo, c.lo) << SeasonSystem::Name(c.season) << " " << SeasonSystem::Name(c.region);
        EXPECT_LE(hi, c.hi);
        EXPECT_LT(lo, c.lo + 1);  // the whole range is used
        EXPECT_GT(hi, c.hi - 1);
    }
}

TEST(SeasonSystemPeriods, OneRollPerPeriodAndANewOneAtNoon) {
    test::TestWorld t;
    World& w = t.world();
    auto* sky = w.CreateObject("Sky")->AddComponent<SkyCalendar>();
    // Stops the clock, so the period changes only when the test sets the time.
    sky->minutesPerSecond = 0;
    sky->SetDate(22, 9, 2024);
    sky->SetTime(11, 50);
    auto* s = w.CreateObject("Estacoes")->AddComponent<SeasonSystem>();
    s->skySource = sky;
    s->currentRegion = R::Southeast;
    Log::Clear();
    t.Step();
    EXPECT_EQ(s->currentSeason, S::Winter);
    EXPECT_EQ(s->lastUpdatedPeriod, "Morning");
    EXPECT_TRUE(Log::Contains("°C (Winter, Morning) na região Southeast"));
    // A roll writes to the log, so an unchanged count over 30 frames means no second roll.
    const size_t rolls = Log::Count();
    t.Step(30);
    EXPECT_EQ(Log::Count(), rolls);
    sky->SetTime(12, 0);
    t.Step();
    EXPECT_EQ(s->lastUpdatedPeriod, "Afternoon");
    EXPECT_TRUE(Log::Contains("(Winter, Afternoon)"));
    // The clock isn't touched, so the season has to follow the date within the same period.
    sky->SetDate(23, 9, 2024);
    t.Step();
    EXPECT_EQ(s->currentSeason, S::Spring);
}

TEST(SeasonSystemRegion, TheNearestCityGivesTheRegion) {
    test::TestWorld t;
    World& w = t.world();
    auto* s = w.CreateObject("Estacoes")->AddComponent<SeasonSystem>();
    s->cidades = {{"São Paulo", {0, 0, 0}, R::Southeast},
                  {"Curitiba", {-2734, 0, -2085}, R::South}};
    GameObject* car = w.CreateObject("Carro");
    car->tag = "Truck";
    // About 92 units from Curitiba and 3360 from São Paulo.
    car->transform().SetPosition({-2700, 0, -2000});
    t.Step(2);
    EXPECT_EQ(s->currentRegion, R::South);
}

TEST(LeituraClimaText, ShowsClockSeasonAndRoundedTemperature) {
    test::TestWorld t;
    auto* s = t.world().CreateObject("Estacoes")->AddComponent<SeasonSystem>();
    s->currentSeason = S::Summer;
    s->currentTemperature = 31.6f;
    // 31.6 rounds up to 32, and single digits get a leading zero. Without a season system only the
    // clock remains.
    EXPECT_EQ(LeituraClima::Texto(9, 5, s), "09:05 · Verão · 32 °C");
    EXPECT_EQ(LeituraClima::Texto(23, 59, nullptr), "23:59");
}

}  // namespace
}  // namespace boleia

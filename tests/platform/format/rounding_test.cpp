// Halves-to-even rounding as prices use it.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "platform/format/format.h"

namespace boleia {
namespace {

// Pins down how RoundToEven treats doubles and RoundToInt treats floats. Ties go to the even
// neighbour, NaN and values beyond int have fixed results, and price formulas worked in single
// precision reach the expected whole number.
TEST(RoundToEven, HalvesGoToTheEvenNeighbour) {
    const struct {
        double in, out;
    } cases[] = {{2.5, 2},
                 {3.5, 4},
                 {-2.5, -2},
                 {-3.5, -4},
                 {0.5, 0},
                 {1.5, 2},
                 {2.4999999, 2},
                 {2.5000001, 3},
                 {-0.7, -1},
                 {1e300, 1e300},
                 {0.49999999999999994, 0},
                 {-0.49999999999999994, 0},
                 {4503599627370495.5, 4503599627370496}};
    // EXPECT_EQ takes -0.0 and 0.0 as equal, so rows such as -0.49999999999999994 accept a zero of
    // either sign.
    for (const auto& c : cases) EXPECT_EQ(RoundToEven(c.in), c.out) << c.in;
    EXPECT_TRUE(std::isnan(RoundToEven(std::nan(""))));
}

TEST(RoundToInt, MatchesThePriceRules) {
    EXPECT_EQ(RoundToInt(2.5f), 2);
    EXPECT_EQ(RoundToInt(3.5f), 4);
    EXPECT_EQ(RoundToInt(-2.5f), -2);
    EXPECT_EQ(RoundToInt(666.63f), 667);
    // 1e10 does not fit an int, and a plain cast would be undefined behaviour, so the result must
    // saturate.
    EXPECT_EQ(RoundToInt(1e10f), INT_MAX);
    EXPECT_EQ(RoundToInt(-1e10f), INT_MIN);
    EXPECT_EQ(RoundToInt(std::nanf("")), 0);
}

TEST(RoundToInt, FreightAndRidePricesInSinglePrecision) {
    // distance / 1000 * scale * weight * rate, in float, in that order.
    const float freight = 2500.0f / 1000.0f * 100.0f * 20.0f * 0.45f;
    EXPECT_EQ(RoundToInt(freight), 2250);
    // 1.2345 * 100 * 12 * 0.45 is about 666.63, which rounds up to 667.
    const float odd = 1234.5f / 1000.0f * 100.0f * 12.0f * 0.45f;
    EXPECT_EQ(RoundToInt(odd), 667);
    const float ride = (1500.0f + 3000.0f) / 1000.0f * 100.0f * 2.0f;
    EXPECT_EQ(RoundToInt(ride), 900);
}

}  // namespace
}  // namespace boleia

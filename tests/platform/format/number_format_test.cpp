// Number formatting: standard and custom formats in both cultures the game is played in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <variant>

#include "platform/core/log.h"
#include "platform/format/format.h"

namespace boleia {
namespace {

using Value = std::variant<std::int64_t, std::uint64_t, float, double>;

// One row: a value, a format, and the text expected in each culture. The variant keeps the value's
// exact type, which matters because 0.1f and 0.1 are different numbers and integers have formats
// of their own.
struct Case {
    Value value;
    const char* format;
    const char* en;  // en-US
    const char* pt;  // pt-BR
};

std::string FormatValue(const Value& v, const char* format, const Culture& c) {
    // The lambda is instantiated for each alternative, so FormatNumber receives the held type
    // itself and a float is not widened to double on the way.
    return std::visit([&](auto x) { return FormatNumber(x, format, c); }, v);
}

// Gives the failure trace a readable value; its digits come from std::to_string and play no part
// in the comparison.
std::string Describe(const Value& v) {
    return std::visit([](auto x) { return std::to_string(x); }, v);
}

class NumberFormatTable : public ::testing::TestWithParam<Case> {};

TEST_P(NumberFormatTable, FormatsInBothCultures) {
    const Case& c = GetParam();
    // The rows have no names of their own, so a failure prints the value and format.
    SCOPED_TRACE(Describe(c.value) + " " + c.format);
    EXPECT_EQ(FormatValue(c.value, c.format, Culture::FromName("en-US")), c.en);
    EXPECT_EQ(FormatValue(c.value, c.format, Culture::FromName("pt-BR")), c.pt);
}

// The negative limit has no positive counterpart in the same type, so code that simply negates it
// before printing would overflow.
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::uint64_t kUInt64Max = std::numeric_limits<std::uint64_t>::max();

// N without a precision means two decimals. The two 64-bit limits must keep all their digits,
// which a conversion to double would not do.
INSTANTIATE_TEST_SUITE_P(
    Grouped, NumberFormatTable,
    ::testing::Values(
        Case{std::int64_t{1234567}, "N0", "1,234,567", "1.234.567"},
        Case{std::int64_t{2250}, "N0", "2,250", "2.250"},
        Case{std::int64_t{999}, "N0", "999", "999"},
        Case{std::int64_t{-1234}, "N0", "-1,234", "-1.234"},
        Case{std::int64_t{0}, "N2", "0.00", "0,00"}, Case{1234.56f, "N2", "1,234.56", "1.234,56"},
        Case{1234.56f, "N0", "1,235", "1.235"}, Case{-1234.5, "N2", "-1,234.50", "-1.234,50"},
        Case{75.0f, "N2", "75.00", "75,00"}, Case{1234.5, "N", "1,234.50", "1.234,50"},
        Case{1e15, "N0", "1,000,000,000,000,000", "1.000.000.000.000.000"},
        Case{123456789012.345, "N2", "123,456,789,012.35", "123.456.789.012,35"},
        Case{kInt64Min, "N0", "-9,223,372,036,854,775,808", "-9.223.372.036.854.775.808"},
        Case{kUInt64Max, "N0", "18,446,744,073,709,551,615", "18.446.744.073.709.551.615"}));

// Rounding looks at the stored binary value, not the decimal one in the source. 0.125 is exact, so
// it is a tie and gives 0.12. 2.675 is stored slightly below and gives 2.67, 0.45 slightly above
// and gives 0.5, 0.35 slightly below and gives 0.3. 1e21 lies beyond 64-bit integers and must
// still print every digit.
INSTANTIATE_TEST_SUITE_P(
    FixedAndRounding, NumberFormatTable,
    ::testing::Values(
        Case{12.345f, "F1", "12.3", "12,3"}, Case{250.0f, "F1", "250.0", "250,0"},
        Case{1234.56f, "F0", "1235", "1235"}, Case{std::int64_t{5}, "F2", "5.00", "5,00"},
        Case{150.0f, "F2", "150.00", "150,00"}, Case{-1.25, "F", "-1.25", "-1,25"},
        // Ties of the exact binary value go to the even digit; near-ties follow the true value.
        Case{2.5, "F0", "2", "2"}, Case{3.5, "F0", "4", "4"}, Case{0.5, "F0", "0", "0"},
        Case{-2.5, "F0", "-2", "-2"}, Case{0.125, "F2", "0.12", "0,12"},
        Case{0.375, "F2", "0.38", "0,38"}, Case{0.25, "F1", "0.2", "0,2"},
        Case{1.005, "F2", "1.00", "1,00"}, Case{2.675, "F2", "2.67", "2,67"},
        Case{0.45, "F1", "0.5", "0,5"}, Case{0.35, "F1", "0.3", "0,3"},
        // Nothing rounds to "-0".
        Case{-0.04, "F1", "0.0", "0,0"}, Case{-0.0, "N2", "0.00", "0,00"},
        Case{-0.4, "N0", "0", "0"},
        Case{1e21, "F0", "1000000000000000000000", "1000000000000000000000"}));

// The minus goes before the currency symbol. C0 follows the same tie rule, so 1372.5 gives 1,372.
// With D the precision is a minimum count of digits that leaves out the sign: -5 with D3 is
// "-005", and 123 is not cut.
INSTANTIATE_TEST_SUITE_P(
    CurrencyAndIntegers, NumberFormatTable,
    ::testing::Values(Case{1234.56, "C", "$1,234.56", "R$ 1.234,56"},
                      Case{-1234.56, "C", "-$1,234.56", "-R$ 1.234,56"},
                      Case{5.49f, "C", "$5.49", "R$ 5,49"},
                      Case{1372.5, "C0", "$1,372", "R$ 1.372"},
                      Case{std::int64_t{1234}, "C", "$1,234.00", "R$ 1.234,00"},
                      Case{0.0, "C2", "$0.00", "R$ 0,00"}, Case{std::int64_t{5}, "D2", "05", "05"},
                      Case{std::int64_t{-5}, "D3", "-005", "-005"},
                      Case{std::int64_t{123}, "D", "123", "123"},
                      Case{std::int64_t{0}, "D4", "0000", "0000"}));

// An empty format, G and R give the shortest digits that read back as the same value. Doubles
// switch to an exponent at 1e15 and below 0.0001. For floats size alone doesn't decide: 1e7f
// prints as 1E+07, yet the larger 16777216 prints in full. A precision limits significant digits,
// so 1234.5 with G3 becomes 1.23E+03. Integers print all their digits.
INSTANTIATE_TEST_SUITE_P(
    General, NumberFormatTable,
    ::testing::Values(Case{1.5, "", "1.5", "1,5"}, Case{20000.0f, "G", "20000", "20000"},
                      Case{0.1f, "", "0.1", "0,1"}, Case{12.5f, "", "12.5", "12,5"},
                      Case{0.1 + 0.2, "R", "0.30000000000000004", "0,30000000000000004"},
                      Case{1e15, "", "1E+15", "1E+15"},
                      Case{123456789012345.0, "", "123456789012345", "123456789012345"},
                      Case{0.0001, "", "0.0001", "0,0001"}, Case{0.00001, "", "1E-05", "1E-05"},
                      Case{1e7f, "", "1E+07", "1E+07"}, Case{1234567.0f, "", "1234567", "1234567"},
                      Case{16777216.0f, "", "16777216", "16777216"},
                      Case{-2.5e-7, "", "-2.5E-07", "-2,5E-07"}, Case{-0.0, "", "0", "0"},
                      Case{1234.5, "G3", "1.23E+03", "1,23E+03"}, Case{1.5, "G5", "1.5", "1,5"},
                      Case{std::int64_t{20000}, "", "20000", "20000"},
                      Case{kInt64Min, "G", "-9223372036854775808", "-9223372036854775808"}));

// A 0 always prints a digit and a # only a needed one, so 0.5 with "#.##" gives ".5". The percent
// sign multiplies by 100: 0.256 becomes 25.6 and rounds to 26%. Sections split by semicolons serve
// positive, negative and zero values, and the negative one supplies its own sign, so -5 gives
// "(5)". Digits fill placeholders from the right, which turns 123456 into "(12) 3456", and surplus
// digits stay in front.
INSTANTIATE_TEST_SUITE_P(
    CustomPatterns, NumberFormatTable,
    ::testing::Values(
        Case{59.6, "0", "60", "60"}, Case{16.78, "0.0", "16.8", "16,8"},
        Case{std::int64_t{2}, "0.00", "2.00", "2,00"},
        Case{std::int64_t{1234567}, "#,0", "1,234,567", "1.234.567"},
        Case{std::int64_t{0}, "#,0", "0", "0"}, Case{std::int64_t{5}, "00", "05", "05"},
        Case{std::int64_t{123}, "00", "123", "123"}, Case{1.5, "0.##", "1.5", "1,5"},
        Case{2.0, "0.##", "2", "2"}, Case{0.5, "#.##", ".5", ",5"}, Case{0.256, "0%", "26%", "26%"},
        Case{12.34, "0.0 'km'", "12.3 km", "12,3 km"},
        Case{std::int64_t{-5}, "0;(0)", "(5)", "(5)"},
        Case{std::int64_t{0}, "0;(0);'zero'", "zero", "zero"}, Case{-0.04, "0.0", "0.0", "0,0"},
        Case{-1234.567, "#,##0.00", "-1,234.57", "-1.234,57"},
        Case{std::int64_t{123456}, "(00) 0000", "(12) 3456", "(12) 3456"},
        Case{16777216.0f, "0", "16777216", "16777216"},
        Case{1e20, "0", "100000000000000000000", "100000000000000000000"},
        Case{std::int64_t{7}, "\\#0", "#7", "#7"}, Case{2.5, "0", "2", "2"}));

// The format plays no part for these values: neither decimals nor grouping appear, only a name or
// the infinity sign with its minus.
TEST(NumberFormat, NonFiniteValuesHaveNames) {
    const Culture en = Culture::FromName("en-US");
    EXPECT_EQ(FormatNumber(std::nan(""), "N2", en), "NaN");
    EXPECT_EQ(FormatNumber(std::numeric_limits<double>::infinity(), "F1", en), "\u221E");
    EXPECT_EQ(FormatNumber(-std::numeric_limits<float>::infinity(), "0.0", en), "-\u221E");
}

TEST(NumberFormat, SmallIntegerTypesUseTheIntegerPath) {
    const Culture en = Culture::FromName("en-US");
    // D is refused for floating-point values, so getting "-007" shows that a short is treated as
    // an integer.
    EXPECT_EQ(FormatNumber(short{-7}, "D3", en), "-007");
    EXPECT_EQ(FormatNumber(42u, "N0", en), "42");
    EXPECT_EQ(FormatNumber(1234567, "N0", en), "1,234,567");
}

// Three ways to be unsupported: a format for another kind of number, an unknown letter, and a
// precision that is too large. Each logs the format in quotes and still returns the number in its
// general form.
TEST(NumberFormat, UnsupportedFormatIsLoggedAndFallsBackToGeneral) {
    const Culture en = Culture::FromName("en-US");
    // Starts from an empty log, so the messages found below come from this test.
    Log::Clear();
    EXPECT_EQ(FormatNumber(1.5, "D2", en), "1.5");  // D is for integers
    EXPECT_TRUE(Log::Contains("\"D2\" is not supported"));
    EXPECT_EQ(FormatNumber(std::int64_t{12}, "Z", en), "12");
    EXPECT_TRUE(Log::Contains("\"Z\" is not supported"));
    EXPECT_EQ(FormatNumber(3.0, "N100", en), "3");
    EXPECT_TRUE(Log::Contains("\"N100\" is not supported"));
}

TEST(NumberFormat, DefaultCultureIsTheCurrentOne) {
    // The current culture is process-wide; both calls below leave out the culture and must follow
    // each change, giving "1.234,5" and then "1,234.5".
    SetCurrentCulture(Culture::FromName("pt-BR"));
    EXPECT_EQ(FormatNumber(1234.5, "N1"), "1.234,5");
    SetCurrentCulture(Culture::FromName("en-US"));
    EXPECT_EQ(FormatNumber(1234.5, "N1"), "1,234.5");
}

}  // namespace
}  // namespace boleia

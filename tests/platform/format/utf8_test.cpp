// UTF-8 decoding of Portuguese text and of broken input, encoding back, and the repair of
// broken texts before they are stored.
#include "platform/format/utf8.h"

#include <gtest/gtest.h>

#include <memory>

namespace boleia {
namespace {

// Checks the UTF-8 functions against each other and against fixed byte strings. Two tables drive
// the parameterized tests, one from bytes to code points and one from bytes to repaired bytes, and
// both count one U+FFFD per broken sequence. The plain tests cover what a table cannot show: how
// far Utf8Next moves the position, what Utf8Append does with invalid code points, and how much
// Utf8PopBack removes.
constexpr char32_t R = kReplacementChar;

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::u32string expected;
    // GoogleTest finds this friend by argument-dependent lookup and prints the case name instead
    // of dumping the raw bytes.
    friend void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }
};

class Utf8DecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8DecodeTest, DecodesToExpectedCodePoints) {
    EXPECT_EQ(Utf8Decode(GetParam().bytes), GetParam().expected);
}

// A cut-off but so far valid prefix gives one R: E2 82 before 'A' becomes R, 'A'. A byte that
// cannot follow its lead breaks the sequence at once, so E0 80 AF gives three. "\xE2\x82" and "A"
// are separate literals because A is a hex digit and would be read into the escape. The last
// argument turns the case name into the test name, so names must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8DecodeTest,
    testing::Values(DecodeCase{"Ascii", "Olá", U"Olá"},
                    DecodeCase{"Accents", "ç ã é ô Í", U"ç ã é ô Í"},
                    DecodeCase{"Caminhao", "Caminhão", U"Caminhão"},
                    DecodeCase{"ThreeBytes", "R$ 10 \xE2\x82\xAC", U"R$ 10 €"},
                    DecodeCase{"FourBytes", "\xF0\x9F\x9A\x9A", U"\U0001F69A"},
                    DecodeCase{"StrayContinuation", "a\x80z", {U'a', R, U'z'}},
                    DecodeCase{"TruncatedAtEnd", "a\xC3", {U'a', R}},
                    DecodeCase{"TruncatedKeepsNext", "\xC3(", {R, U'('}},
                    DecodeCase{"TruncatedThreeByte",
                               "\xE2\x82"
                               "A",
                               {R, U'A'}},
                    DecodeCase{"TruncatedFourByteAtEnd", "\xF0\x9F\x9A", {R}},
                    DecodeCase{"OverlongTwoByte", "\xC0\xAF", {R, R}},
                    DecodeCase{"OverlongThreeByte", "\xE0\x80\xAF", {R, R, R}},
                    DecodeCase{"Surrogate", "\xED\xA0\x80", {R, R, R}},
                    DecodeCase{"AboveUnicode", "\xF4\x90\x80\x80", {R, R, R, R}},
                    DecodeCase{"InvalidLead", "\xFF\xFE", {R, R}},
                    DecodeCase{"NulInside", std::string("a\0b", 3), {U'a', 0, U'b'}}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

TEST(Utf8, NeverReadsPastTheEndOfTheView) {
    // The euro sign's third byte lies just past the view, in memory the decoder must not use.
    auto buffer = std::make_unique<char[]>(3);
    buffer[0] = '\xE2', buffer[1] = '\x82', buffer[2] = '\xAC';
    std::string_view view(buffer.get(), 2);
    size_t pos = 0;
    EXPECT_EQ(Utf8Next(view, &pos), R);
    EXPECT_EQ(pos, 2u);
    EXPECT_EQ(Utf8Next(view, &pos), 0u);  // at the end: no character, no movement
    EXPECT_EQ(pos, 2u);
}

TEST(Utf8, EveryByteValueAloneMakesProgress) {
    // The position must move by one for valid and broken bytes alike, or a loop over Utf8Next
    // would never end. Byte 0 decodes to 0, the same value as at the end of the text, so the
    // position is what tells the two apart.
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        size_t pos = 0;
        const char32_t cp = Utf8Next(one, &pos);
        EXPECT_EQ(pos, 1u) << b;
        EXPECT_EQ(cp, b < 0x80 ? static_cast<char32_t>(b) : R) << b;
    }
}

TEST(Utf8, AppendRoundTripsAndReplacesInvalidCodePoints) {
    std::string out;
    for (char32_t cp : std::u32string(U"Olá, Caminhão € \U0001F69A")) Utf8Append(&out, cp);
    EXPECT_EQ(out, "Olá, Caminhão € \xF0\x9F\x9A\x9A");

    std::string bad;
    // A surrogate and the first value past U+10FFFF. Had the surrogate been written as its raw
    // three bytes, decoding would give three R for it instead of one.
    Utf8Append(&bad, 0xD800);
    Utf8Append(&bad, 0x110000);
    EXPECT_EQ(Utf8Decode(bad), (std::u32string{R, R}));
}

TEST(Utf8, PopBackRemovesWholeCharacters) {
    std::string text = "Caminhão";
    ASSERT_TRUE(Utf8PopBack(&text));
    EXPECT_EQ(text, "Caminhã");
    // "ã" takes two bytes, and both must go in one call.
    ASSERT_TRUE(Utf8PopBack(&text));
    EXPECT_EQ(text, "Caminh");

    std::string broken = "ab\xC3";  // a cut-off character goes as one
    ASSERT_TRUE(Utf8PopBack(&broken));
    EXPECT_EQ(broken, "ab");

    std::string empty;
    EXPECT_FALSE(Utf8PopBack(&empty));
}

struct RepairCase {
    const char* name;
    std::string bytes;
    std::string repaired;
    friend void PrintTo(const RepairCase& c, std::ostream* os) { *os << c.name; }
};

class Utf8RepairTest : public testing::TestWithParam<RepairCase> {};

// One U+FFFD per broken sequence, by the decoder's own rule, so a stored text reads back as
// the text field and the font see it; well-formed text (NUL and U+FFFD itself included) is kept.
TEST_P(Utf8RepairTest, ReplacesEachBrokenSequenceOnce) {
    const RepairCase& c = GetParam();
    bool changed = false;
    EXPECT_EQ(ValidUtf8(c.bytes, &changed), c.repaired);
    // The flag must agree with a byte comparison, so a text that already holds U+FFFD counts as
    // unchanged. The next call shows that the flag pointer may be null.
    EXPECT_EQ(changed, c.repaired != c.bytes);
    EXPECT_EQ(ValidUtf8(c.repaired, nullptr), c.repaired) << "a repaired text stays as it is";
}

// Three bytes long, so a repair can lengthen a text: a lone FF grows from one byte to three.
const std::string F = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8RepairTest,
    testing::Values(
        RepairCase{"WellFormed", "Caminhão € \xF0\x9F\x9A\x9A", "Caminhão € \xF0\x9F\x9A\x9A"},
        RepairCase{"ReplacementCharItself", F, F},
        RepairCase{"Nul", std::string("a\0b", 3), std::string("a\0b", 3)},
        RepairCase{"Empty", "", ""},
        RepairCase{"LoneBytes", "bad \xC3 byte \xFF end", "bad " + F + " byte " + F + " end"},
        RepairCase{"Overlong", "\xC0\xAF", F + F},
        RepairCase{"TruncatedKeepsNext",
                   "\xE2\x82"
                   "A",
                   F + "A"},
        RepairCase{"Surrogate", "\xED\xA0\x80", F + F + F},
        RepairCase{"TruncatedAtEnd", "ok\xF0\x9F\x9A", "ok" + F}),
    [](const testing::TestParamInfo<RepairCase>& info) { return info.param.name; });

}  // namespace
}  // namespace boleia

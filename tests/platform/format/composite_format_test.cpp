// Composite formatting: the game's labels, braces, widths, argument kinds and bad items.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/core/log.h"
#include "platform/format/format.h"

namespace boleia {
namespace {

// Formats patterns such as "{0:F1} km" and compares the whole result, first for valid patterns and
// then for malformed ones. The fixture supplies an English and a Brazilian culture, so most calls
// name their culture and don't depend on process state. The malformed patterns run as a table: a
// bad item must come out as it was written and also leave a message in the log.
class CompositeFormat : public ::testing::Test {
protected:
    const Culture en = Culture::FromName("en-US");
    const Culture pt = Culture::FromName("pt-BR");
};

TEST_F(CompositeFormat, GameLabels) {
    EXPECT_EQ(Format(en, "{0:F1} km", 12.345f), "12.3 km");
    EXPECT_EQ(Format(pt, "{0:F1} km", 12.345f), "12,3 km");
    EXPECT_EQ(Format(pt, "R$ {0:N0}", 1234567), "R$ 1.234.567");
    EXPECT_EQ(Format(en, "{0}/{1}", 3, 10), "3/10");
    EXPECT_EQ(Format(en, "{0:0} FPS ({1:0.0} ms)", 59.6, 16.78), "60 FPS (16.8 ms)");
    EXPECT_EQ(Format(pt, "Peso: {0} t", 12.5f), "Peso: 12,5 t");
    EXPECT_EQ(Format(pt, "Eixos: {0}\nValor do Pedágio: R$ {1:F2}", 6, 150.0f),
              "Eixos: 6\nValor do Pedágio: R$ 150,00");
    EXPECT_EQ(Format(pt, "R$ {0:F2}", 880.41f), "R$ 880,41");
    EXPECT_EQ(Format(en, "{0:F1} km/h", 66.1f), "66.1 km/h");
}

TEST_F(CompositeFormat, ShortestRoundTripForPlainItems) {
    EXPECT_EQ(Format(en, "{0}", 1.5), "1.5");
    EXPECT_EQ(Format(en, "{0}", 20000.0f), "20000");
    EXPECT_EQ(Format(en, "{0}", 0.1f), "0.1");  // the float's own digits, not the double's
    EXPECT_EQ(Format(en, "{0}", 0.1), "0.1");
}

TEST_F(CompositeFormat, UsesTheCurrentCultureByDefault) {
    // Changes process-wide state, which the calls without a culture argument read.
    SetCurrentCulture(pt);
    EXPECT_EQ(Format("{0:N2}", 1234.56f), "1.234,56");
    SetCurrentCulture(en);
    EXPECT_EQ(Format("{0:N2}", 1234.56f), "1,234.56");
}

TEST_F(CompositeFormat, BracesWidthsAndRepeats) {
    // The outer doubled braces become literal ones and the inner pair is the item, so 5 gives
    // "{5}".
    EXPECT_EQ(Format(en, "{{{0}}}", 5), "{5}");
    EXPECT_EQ(Format(en, "{{0}}"), "{0}");
    EXPECT_EQ(Format(en, "[{0,5}]", 42), "[   42]");
    EXPECT_EQ(Format(en, "[{0,-5}]", "ab"), "[ab   ]");
    // The format runs before the padding: 1.25 is an exact tie and rounds to the even digit,
    // "1.2", which one space then fills to width 4.
    EXPECT_EQ(Format(en, "[{0,4:F1}]", 1.25), "[ 1.2]");
    EXPECT_EQ(Format(en, "[{0,3}]", "é"), "[  é]");  // width counts characters, not bytes
    EXPECT_EQ(Format(en, "{0}{0}{1}", "a", 'b'), "aab");
    EXPECT_EQ(Format(en, "no items"), "no items");
}

TEST_F(CompositeFormat, ArgumentKinds) {
    const std::string name = "João";
    const std::string_view city = "Curitiba";
    const char* missing = nullptr;
    // A null C string formats as empty text, which leaves the space before it at the end of the
    // result.
    EXPECT_EQ(Format(en, "{0} {1} {2} {3}", name, city, "x", missing), "João Curitiba x ");
    EXPECT_EQ(Format(en, "{0} {1}", true, false), "True False");
    // This is -(2^53 + 1), which a double can't hold, so a detour through floating point would
    // change the last digit.
    EXPECT_EQ(Format(en, "{0}", std::int64_t{-9007199254740993}), "-9007199254740993");
    EXPECT_EQ(Format(en, "{0}", std::uint64_t{18446744073709551615u}), "18446744073709551615");
    EXPECT_EQ(Format(en, "{0:N0}", short{-1234}), "-1,234");
    EXPECT_EQ(Format(en, "{0:N2}", name), "João");  // text ignores number formats
    EXPECT_EQ(Format(en, "{11}-{10}", 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11), "11-10");
}

struct BadItem {
    const char* pattern;
    const char* expected;
    // Text the log must contain; most rows quote the offending item.
    const char* logged;
};

class CompositeFormatBadItems : public ::testing::TestWithParam<BadItem> {};

TEST_P(CompositeFormatBadItems, AreCopiedAndLogged) {
    const BadItem& c = GetParam();
    // The log is shared, so an earlier row's message could otherwise satisfy the check.
    Log::Clear();
    // Only argument 0 is supplied, which is what makes {1} a bad item.
    EXPECT_EQ(Format(Culture::FromName("en-US"), c.pattern, 7), c.expected);
    EXPECT_TRUE(Log::Contains(c.logged)) << c.pattern;
}

// A bad item doesn't stop the rest: "{x} {0}" still gives "{x} 7". In the nested row the item ends
// at the first closing brace, so the log shows "{0:N{1}" while the output keeps the full pattern.
INSTANTIATE_TEST_SUITE_P(All, CompositeFormatBadItems,
                         ::testing::Values(BadItem{"a {1} b", "a {1} b", "\"{1}\""},
                                           BadItem{"open {0", "open {0", "\"{0\""},
                                           BadItem{"lone } brace {0}", "lone } brace 7",
                                                   "lone '}'"},
                                           BadItem{"{x} {0}", "{x} 7", "\"{x}\""},
                                           BadItem{"{0:N{1}}", "{0:N{1}}", "\"{0:N{1}\""}));

}  // namespace
}  // namespace boleia

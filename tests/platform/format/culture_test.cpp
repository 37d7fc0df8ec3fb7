// Cultures: locale names, the environment, and the process-wide current culture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>

#include "platform/format/format.h"

namespace boleia {
namespace {

// Checks how a locale name, given directly or found in the environment, turns into a culture's
// name and separators, how currency is laid out, and what happens to references when the current
// culture changes. Name cases run as a table. The environment tests work on real process
// variables, so their fixture saves the values first and restores them afterwards.
struct NameCase {
    const char* input;
    const char* name;
    const char* decimal;
    const char* group;
};

class CultureFromName : public ::testing::TestWithParam<NameCase> {};

TEST_P(CultureFromName, PicksSeparators) {
    const NameCase& c = GetParam();
    const Culture culture = Culture::FromName(c.input);
    EXPECT_EQ(culture.name, c.name) << c.input;
    EXPECT_EQ(culture.decimalSeparator, c.decimal) << c.input;
    EXPECT_EQ(culture.groupSeparator, c.group) << c.input;
    EXPECT_EQ(culture.groupSize, 3);
}

// Letter case, "_" for "-", and suffixes such as ".UTF-8" or "@euro" don't matter. A bare language
// gets a default region, as "es" gives es-ES, and an unknown language gives the nameless culture.
// "portuguese" shows that a name merely beginning with "pt"-like letters is not matched.
INSTANTIATE_TEST_SUITE_P(
    All, CultureFromName,
    ::testing::Values(
        NameCase{"pt-BR", "pt-BR", ",", "."}, NameCase{"pt_BR.UTF-8", "pt-BR", ",", "."},
        NameCase{"PT-br", "pt-BR", ",", "."}, NameCase{"pt", "pt-BR", ",", "."},
        NameCase{"pt_AO.UTF-8", "pt-BR", ",", "."},  // unknown region: language
        NameCase{"pt_PT", "pt-PT", ",", "\u00A0"}, NameCase{"en-US", "en-US", ".", ","},
        NameCase{"en_GB.UTF-8", "en-GB", ".", ","}, NameCase{"C", "", ".", ","},
        NameCase{"POSIX", "", ".", ","}, NameCase{"", "", ".", ","},
        NameCase{"C.UTF-8", "", ".", ","}, NameCase{"es", "es-ES", ",", "."},
        NameCase{"es_MX", "es-MX", ".", ","}, NameCase{"fr_FR.UTF-8", "fr-FR", ",", "\u202F"},
        NameCase{"de_DE.UTF-8@euro", "de-DE", ",", "."}, NameCase{"de_CH", "de-CH", ".", "\u2019"},
        NameCase{"it_IT", "it-IT", ",", "."}, NameCase{"xx_YY", "", ".", ","},
        NameCase{"portuguese", "", ".", ","}));

// The euro sign follows the number in German and French, and the invariant culture marks a
// negative amount with parentheses instead of a minus.
TEST(Culture, CurrencyLayouts) {
    EXPECT_EQ(FormatNumber(1234.5, "C", Culture::FromName("de-DE")), "1.234,50 \u20AC");
    EXPECT_EQ(FormatNumber(-3.0, "C", Culture::FromName("fr-FR")), "-3,00 \u20AC");
    EXPECT_EQ(FormatNumber(3.0, "C", Culture::Invariant()), "\u00A43.00");
    EXPECT_EQ(FormatNumber(-3.0, "C", Culture::Invariant()), "(\u00A43.00)");
}

// Sets locale variables for one test and puts the old values back.
class LocaleEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        // Filled in the order of kVariables, because TearDown pairs the two by index.
        for (const char* v : kVariables) saved_.push_back(Read(v));
    }
    void TearDown() override {
        for (size_t i = 0; i < std::size(kVariables); ++i) {
            // An unset variable and an empty one are kept apart, so each returns to exactly the
            // state it had.
            if (saved_[i]) {
                setenv(kVariables[i], saved_[i]->c_str(), 1);
            } else {
                unsetenv(kVariables[i]);
            }
        }
    }
    static std::optional<std::string> Read(const char* name) {
        const char* v = std::getenv(name);
        // Copies the text, since a later setenv may invalidate the pointer that getenv returned.
        return v ? std::optional<std::string>(v) : std::nullopt;
    }
    static constexpr const char* kVariables[] = {"LC_ALL", "LC_NUMERIC", "LANG"};
    std::vector<std::optional<std::string>> saved_;
};

// The order is LC_ALL, LC_NUMERIC, LANG. An empty LC_ALL is passed over and LC_NUMERIC decides;
// once LC_ALL has a value it wins, and with all three unset the name is empty.
TEST_F(LocaleEnvironment, FirstNonEmptyVariableWins) {
    setenv("LC_ALL", "", 1);
    setenv("LC_NUMERIC", "pt_BR.UTF-8", 1);
    setenv("LANG", "en_US.UTF-8", 1);
    EXPECT_EQ(Culture::FromEnvironment().name, "pt-BR");
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(Culture::FromEnvironment().name, "de-DE");
    unsetenv("LC_ALL");
    unsetenv("LC_NUMERIC");
    EXPECT_EQ(Culture::FromEnvironment().name, "en-US");
    unsetenv("LANG");
    EXPECT_EQ(Culture::FromEnvironment().name, "");
}

TEST(CurrentCulture, EarlierReferencesStayValid) {
    SetCurrentCulture(Culture::FromName("pt-BR"));
    // Held as a reference on purpose: a later change must not overwrite or free the culture it
    // refers to.
    const Culture& before = CurrentCulture();
    SetCurrentCulture(Culture::FromName("en-US"));
    EXPECT_EQ(before.name, "pt-BR");
    EXPECT_EQ(before.decimalSeparator, ",");
    EXPECT_EQ(CurrentCulture().name, "en-US");
}

}  // namespace
}  // namespace boleia

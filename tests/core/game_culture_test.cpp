// The game's number format: --culture, then the setting, then the system's locale, with pt-BR
// (the game's language) whenever the name in charge is unknown or the locale is C/POSIX/unset.
#include "core/GameCulture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/core/log.h"
#include "platform/format/format.h"

namespace boleia {
namespace {

struct CultureCase {
    const char* option;   // --culture
    const char* setting;  // the "culture" setting
    const char* lang;     // LANG (LC_ALL and LC_NUMERIC unset); null = unset
    const char* chosen;   // the culture's name
    LogLevel level;       // of the line that says so
    // The level and the text must be found on the same log line.
    const char* said;     // a text that line holds
};

// The locale variables belong to the whole process. SetUp keeps their values and clears them, so
// the machine's own locale cannot decide a case, and TearDown puts them back.
class GameCultureTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* v : kVariables) {
            const char* value = std::getenv(v);
            // The value is copied because the pointer from getenv may not survive later changes to
            // the environment. An empty optional marks a variable that was not set, so that
            // TearDown unsets it instead of leaving it set to nothing.
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(v);
        }
        Log::Clear();
    }
    void TearDown() override {
        // saved_ was filled in the order of kVariables, so the same index joins a variable to its
        // old value.
        for (size_t i = 0; i < std::size(kVariables); ++i) {
            if (saved_[i])
                setenv(kVariables[i], saved_[i]->c_str(), 1);
            else
                unsetenv(kVariables[i]);
        }
        // The current culture is shared by the process too; it goes to en-US whatever a test
        // chose.
        SetCurrentCulture(Culture::FromName("en-US"));
    }
    // LC_ALL and LC_NUMERIC take precedence over LANG, so they have to be cleared for LANG to have
    // a say.
    static constexpr const char* kVariables[] = {"LC_ALL", "LC_NUMERIC", "LANG"};
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(GameCultureTest, OptionThenSettingThenLocaleWithPortugueseAsTheFallback) {
    // An unknown name does not pass the choice on to the next source: "xx-YY" with an en_US locale
    // gives pt-BR and a warning, not en-US. An unknown locale also ends at pt-BR, but only with an
    // information line.
    const CultureCase cases[] = {
        {"", "", "C", "pt-BR", LogLevel::Info, "system locale \"C\""},
        {"", "", "POSIX", "pt-BR", LogLevel::Info, "using pt-BR, the game's language"},
        {"", "", nullptr, "pt-BR", LogLevel::Info, "using pt-BR"},
        {"", "", "ja_JP.UTF-8", "pt-BR", LogLevel::Info, "\"ja_JP.UTF-8\" gives no known"},
        {"", "", "en_US.UTF-8", "en-US", LogLevel::Info, "from the system locale"},
        {"", "en-US", "C", "en-US", LogLevel::Info, "the culture setting"},
        {"de-DE", "en-US", "C", "de-DE", LogLevel::Info, "from --culture"},
        {"xx-YY", "", "en_US.UTF-8", "pt-BR", LogLevel::Warning, "\"xx-YY\" is not a culture"},
        {"", "klingon", "C", "pt-BR", LogLevel::Warning, "known: pt-BR, pt-PT, en-US"},
        {"pt-AO", "", "C", "pt-BR", LogLevel::Warning, "region we do not know"},
    };
    for (const CultureCase& c : cases) {
        // Without this, a line logged for an earlier case could satisfy the search below.
        Log::Clear();
        // LANG keeps its value from one case to the next, so the null case has to unset it.
        if (c.lang)
            setenv("LANG", c.lang, 1);
        else
            unsetenv("LANG");
        const Culture culture = ChooseGameCulture(c.option, c.setting);
        const std::string label = std::string(c.option) + "|" + c.setting + "|" +
                                  (c.lang ? c.lang : "(unset)");
        EXPECT_EQ(culture.name, c.chosen) << label;
        bool said = false;
        for (const LogLine& line : Log::Lines())
            said = said || (line.level == c.level && line.text.find(c.said) != std::string::npos);
        EXPECT_TRUE(said) << label << ": the log does not say \"" << c.said << "\"";
    }
}

TEST_F(GameCultureTest, TheFallbackWritesMoneyTheBrazilianWay) {
    setenv("LANG", "C", 1);
    SetCurrentCulture(ChooseGameCulture("", ""));
    // FormatNumber is given no culture and uses the current one. "N0" means no decimals, and pt-BR
    // groups thousands with a dot where en-US would write 20,000.
    EXPECT_EQ("R$ " + FormatNumber(20000.0, "N0"), "R$ 20.000");
}

}  // namespace
}  // namespace boleia

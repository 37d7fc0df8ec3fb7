// Settings: settings.json, --set overrides, problems reported, and values never logged.
#include "platform/store/settings.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "temp_dir.h"

namespace boleia {
namespace {

using test_support::TempDir;
using test_support::WriteText;

// Checks how Settings::Load merges settings.json with key=value overrides, and what it reports on
// the way. Tests share a fixture that gives each its own folder and an emptied log; they write a
// file if needed, load, then compare keys, values, the error text and the log. A distinctive text
// is planted as a value in several tests, so finding it in the error or the log means a value
// leaked. One bad entry costs only itself, whereas a file with broken syntax or a nested or null
// value is ignored whole.
constexpr const char* kSecret = "s3cr3t-Valor-XYZ";

// Substring search over the lines logged so far. It serves both ways: to show that a key or reason
// was logged, and that a value was not.
bool LogMentions(std::string_view text) {
    for (const LogLine& line : Log::Lines()) {
        if (line.text.find(text) != std::string::npos) return true;
    }
    return false;
}

class SettingsTest : public ::testing::Test {
protected:
    // The log is shared by the whole process, so a line left by an earlier test could satisfy a
    // LogMentions check here.
    void SetUp() override { Log::Clear(); }
    TempDir temp;
};

TEST_F(SettingsTest, NothingConfiguredIsFine) {
    // Starts non-empty to prove that a load without problems clears the string instead of leaving
    // it alone.
    std::string error = "stale";
    const Settings s = Settings::Load(temp.path(), {}, &error);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(s.Keys().empty());
    // Get hands back the fallback without storing it, which is why Has still says false on the
    // next line.
    EXPECT_EQ(s.Get(SettingKeys::kCreatorCode, kDefaultCreatorCode), "MoonPQX7R19");
    EXPECT_FALSE(s.Has(SettingKeys::kCreatorCode));
}

TEST_F(SettingsTest, FileValuesOfEachKind) {
    // One value each of text, whole number, fraction and boolean. Get returns text for all of
    // them: 25 becomes "25" and true becomes "true".
    WriteText(
        temp.path() / "settings.json",
        R"({"servicesAddress":"127.0.0.1:7777","adsLoadSeconds":25,"adsFill":0.5,"creatorCode":true,"culture":"pt-BR"})");
    std::string error;
    const Settings s = Settings::Load(temp.path(), {}, &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(s.Get("servicesAddress", ""), "127.0.0.1:7777");
    EXPECT_EQ(s.Get("adsLoadSeconds", ""), "25");
    EXPECT_EQ(s.Get("adsFill", ""), "0.5");
    EXPECT_EQ(s.Get("creatorCode", ""), "true");
    EXPECT_EQ(s.Get(SettingKeys::kCulture, ""), "pt-BR");
    // Keys come back sorted, not in file order: servicesAddress is first in the file and last
    // here.
    EXPECT_EQ(s.Keys(), (std::vector<std::string>{"adsFill", "adsLoadSeconds", "creatorCode",
                                                  "culture", "servicesAddress"}));
}

TEST_F(SettingsTest, OverridesWinOverTheFile) {
    WriteText(temp.path() / "settings.json", R"({"culture":"en-US","ads":"none"})");
    std::string error;
    // The blanks around " creatorCode " are trimmed from the key, and only the first '=' splits,
    // so the value keeps its own '=' and is "abc=2".
    const Settings s =
        Settings::Load(temp.path(), {"culture=pt-BR", " creatorCode =abc=2", "ads="}, &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(s.Get("culture", ""), "pt-BR");
    EXPECT_EQ(s.Get("creatorCode", ""), "abc=2") << "split at the first '='";
    EXPECT_TRUE(s.Has("ads"));
    // The fallback "x" tells a stored empty value from a missing one. The empty override also
    // replaces the file's "none".
    EXPECT_EQ(s.Get("ads", "x"), "") << "an empty value is a value";
}

TEST_F(SettingsTest, MalformedOverridesAreReportedAndSkipped) {
    std::string error;
    // Arguments are numbered from 1 and the good one counts too, so the bad ones are 1, 3 and 4.
    // The last has a key that is blank once trimmed.
    const Settings s =
        Settings::Load(temp.path(), {kSecret, "culture=pt-BR", "=orphan", "  =x"}, &error);
    EXPECT_EQ(s.Get("culture", ""), "pt-BR");
    EXPECT_EQ(s.Keys(), std::vector<std::string>{"culture"});
    // The space after the number keeps "argument 1 " from matching a number such as 10.
    EXPECT_NE(error.find("argument 1 "), std::string::npos) << error;
    EXPECT_NE(error.find("argument 3 "), std::string::npos) << error;
    EXPECT_NE(error.find("argument 4 "), std::string::npos) << error;
    EXPECT_EQ(error.find(kSecret), std::string::npos) << "the text is not echoed";
    EXPECT_EQ(error.find("orphan"), std::string::npos);
    EXPECT_FALSE(LogMentions(kSecret));
}

struct BadFile {
    const char* name;
    std::string contents;
    const char* reported;
};

class SettingsBadFile : public SettingsTest, public ::testing::WithParamInterface<BadFile> {};

// Nested shows the rule best: creatorCode is well formed and comes before the bad "ads", yet it is
// dropped too, and only the override's culture is left.
TEST_P(SettingsBadFile, IsIgnoredAsAWholeWithoutShowingValues) {
    WriteText(temp.path() / "settings.json", GetParam().contents);
    std::string error;
    const Settings s = Settings::Load(temp.path(), {"culture=pt-BR"}, &error);
    EXPECT_EQ(s.Keys(), std::vector<std::string>{"culture"}) << "overrides still apply";
    EXPECT_NE(error.find("settings.json"), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().reported), std::string::npos) << error;
    EXPECT_EQ(error.find(kSecret), std::string::npos) << error;
    EXPECT_FALSE(LogMentions(kSecret));
    EXPECT_TRUE(LogMentions(GetParam().reported));
}

// BrokenLiteral puts the secret in the file without quotes, so a parser message that quoted the
// text it stumbled on would leak it. Nested and Null are valid JSON and fail on the kind of value,
// so their report names the key.
INSTANTIATE_TEST_SUITE_P(
    All, SettingsBadFile,
    ::testing::Values(
        BadFile{"BrokenJson", std::string("{\"creatorCode\":\"") + kSecret + "\",",
                "not valid JSON"},
        BadFile{"BrokenLiteral", std::string("{\"creatorCode\":") + kSecret + "}",
                "not valid JSON at line 1"},
        BadFile{"Array", "[\"a\"]", "not a JSON object"},
        BadFile{"Nested", std::string("{\"creatorCode\":\"") + kSecret + "\",\"ads\":{\"id\":1}}",
                "value of \"ads\""},
        BadFile{"Null", std::string("{\"creatorCode\":\"") + kSecret + "\",\"x\":null}",
                "value of \"x\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, ValuesNeverReachTheLog) {
    WriteText(temp.path() / "settings.json", std::string("{\"creatorCode\":\"") + kSecret + "\"}");
    // The secret arrives by both routes, creatorCode from the file and adsRewardedUnit from an
    // override. The null error pointer means the caller wants no report, and Load must accept
    // that.
    const Settings s =
        Settings::Load(temp.path(), {std::string("adsRewardedUnit=") + kSecret}, nullptr);
    EXPECT_EQ(s.Get(SettingKeys::kCreatorCode, kDefaultCreatorCode), kSecret);
    EXPECT_EQ(s.Get(SettingKeys::kAdsRewardedUnitId, ""), kSecret);
    // Shows that the load did log something about this key; without it the next check would also
    // pass on an empty log.
    EXPECT_TRUE(LogMentions("adsRewardedUnit")) << "keys may be logged";
    EXPECT_FALSE(LogMentions(kSecret));
}

// --set and the file go through the table of known settings: an unknown key is kept with a
// warning naming the known ones; a value its key refuses is dropped with a warning naming
// what it accepts. No warning shows the value.
struct SetCase {
    const char* item;     // the --set argument
    bool kept;            // the key has a value afterwards
    const char* warning;  // "" for none; else a text the warning holds
    const char* also;     // a second text it holds (the accepted values, the known keys)
};

TEST_F(SettingsTest, EachSetIsCheckedAgainstTheKnownKeys) {
    const SetCase cases[] = {
        {"ads=simulated", true, "", ""},
        {"ads=none", true, "", ""},
        {"ads=bogus", false, "\"ads\"", "\"simulated\" or \"none\""},
        {"servicesAddress=http://127.0.0.1:7780", true, "", ""},
        {"servicesAddress=lobby.example.org:7780", true, "", ""},
        {"servicesAddress=notaurl", false, "\"servicesAddress\"", "http://host:port"},
        {"servicesAddress=http://host:99999", false, "\"servicesAddress\"", "host:port"},
        {"services=http://127.0.0.1:1", true, "", ""},
        {"culture=en-US", true, "", ""},
        {"culture=xx-YY", false, "\"culture\"", "pt-BR"},
        {"adsFill=0.25", true, "", ""},
        {"adsFill=2", false, "\"adsFill\"", "from 0 to 1"},
        {"adsLoadSeconds=soon", false, "\"adsLoadSeconds\"", "seconds"},
        {"adsNetwork=off", true, "", ""},
        {"adsNetwork=maybe", false, "\"adsNetwork\"", "\"on\" or \"off\""},
        {"site=https://boleia.com.br", true, "", ""},
        {"site=boleia", false, "\"site\"", "https://"},
        {"creatorCode=anything at all", true, "", ""},
        {"adz=simulated", true, "\"adz\" is not a setting", "servicesAddress, services, culture"},
    };
    for (const SetCase& c : cases) {
        // Cleared for each case, so that a warning logged for an earlier item cannot pass for this
        // one.
        Log::Clear();
        std::string error;
        const Settings s = Settings::Load(temp.path(), {c.item}, &error);
        const std::string item = c.item;
        const std::string key = item.substr(0, item.find('='));
        const std::string value = item.substr(item.find('=') + 1);
        // Being kept and being warned about are separate: "adz=simulated" has its value afterwards
        // and still draws a warning.
        EXPECT_EQ(s.Has(key), c.kept) << item;
        if (*c.warning == '\0') {
            EXPECT_EQ(error, "") << item;
            continue;
        }
        EXPECT_NE(error.find(c.warning), std::string::npos) << item << ": " << error;
        EXPECT_NE(error.find(c.also), std::string::npos) << item << ": " << error;
        EXPECT_NE(error.find("--set"), std::string::npos) << item << ": " << error;
        EXPECT_TRUE(LogMentions(c.warning)) << item;
        // Searches the whole message, so a refused value must not occur in the advice either. For
        // "adsFill=2" no digit 2 may appear anywhere in the error; pick new cases with that in
        // mind.
        EXPECT_EQ(error.find(value), std::string::npos) << item << ": the value is not shown";
    }
}

TEST_F(SettingsTest, ARefusedFileValueIsDroppedAndTheRestKept) {
    WriteText(temp.path() / "settings.json", R"({"ads":"bogus","culture":"pt-BR","adsFill":7})");
    std::string error;
    const Settings s = Settings::Load(temp.path(), {}, &error);
    // The file parses and its values are of accepted kinds, so refusal works key by key: "bogus"
    // and 7, which is outside 0 to 1, go, and culture stays.
    EXPECT_EQ(s.Keys(), std::vector<std::string>{"culture"});
    EXPECT_NE(error.find("settings.json"), std::string::npos) << error;
    EXPECT_NE(error.find("\"ads\""), std::string::npos) << error;
    EXPECT_NE(error.find("\"adsFill\""), std::string::npos) << error;
}

TEST_F(SettingsTest, SetAndHas) {
    Settings s;
    EXPECT_FALSE(s.Has("k"));
    // Set on an empty Settings takes a key that is not in the table of known settings, and a
    // second Set replaces the first value.
    s.Set("k", "v");
    EXPECT_TRUE(s.Has("k"));
    EXPECT_EQ(s.Get("k", "def"), "v");
    s.Set("k", "w");
    EXPECT_EQ(s.Get("k", "def"), "w");
}

}  // namespace
}  // namespace boleia

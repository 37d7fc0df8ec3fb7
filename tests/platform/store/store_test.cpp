// Store: typed values, their round trip through prefs.json, and what reaches the disk when.
#include "platform/store/store.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "temp_dir.h"

namespace boleia {
namespace {

using test_support::TempDir;

class StoreTest : public ::testing::Test {
protected:
    TempDir temp;
    std::filesystem::path dir = temp.path() / "data";
};

TEST_F(StoreTest, ValuesRoundTripWithTheirTypes) {
    {
        Store store(dir);
        store.SetInt("dinheiro_historico_count", 3);
        store.SetFloat("dinheiro_saldo", 20000.5f);
        store.SetString("GameMode", "ON");
        // The two ends of the int range, which must come back exactly. 20000.5 has an exact float
        // form too, so plain equality works.
        store.SetInt("min", INT_MIN);
        store.SetInt("max", INT_MAX);
        ASSERT_TRUE(store.Save());
    }
    Store again(dir);
    EXPECT_EQ(again.Count(), 5u);
    EXPECT_EQ(again.GetInt("dinheiro_historico_count"), 3);
    EXPECT_EQ(again.GetFloat("dinheiro_saldo"), 20000.5f);
    EXPECT_EQ(again.GetString("GameMode"), "ON");
    EXPECT_EQ(again.GetInt("min"), INT_MIN);
    EXPECT_EQ(again.GetInt("max"), INT_MAX);
}

TEST_F(StoreTest, AnotherTypeGivesTheDefaultAndSetReplacesTheType) {
    Store store(dir);
    store.SetFloat("k", 1.5f);
    // No conversion takes place: the float 1.5 read as an int gives the default 7, not 1.
    EXPECT_EQ(store.GetInt("k", 7), 7);
    EXPECT_EQ(store.GetString("k", "def"), "def");
    EXPECT_EQ(store.GetFloat("k"), 1.5f);
    // A key holds one value of one type, so this drops the float, and GetFloat falls back to its
    // default.
    store.SetString("k", "texto");
    EXPECT_EQ(store.GetFloat("k", -1.0f), -1.0f);
    EXPECT_EQ(store.GetString("k"), "texto");
    store.SetInt("k", 4);
    EXPECT_EQ(store.GetInt("k"), 4);
    EXPECT_EQ(store.GetString("k", "none"), "none");
    EXPECT_EQ(store.GetInt("missing", 9), 9);
    EXPECT_EQ(store.GetString("missing", "Jogador"), "Jogador");
}

TEST_F(StoreTest, DeleteKeyAndDeleteAllReachTheDiskOnSave) {
    {
        Store store(dir);
        store.SetInt("a", 1);
        store.SetInt("b", 2);
        store.DeleteKey("a");
        // Deleting a key that does not exist is allowed and changes nothing.
        store.DeleteKey("never there");
        EXPECT_FALSE(store.HasKey("a"));
        EXPECT_TRUE(store.HasKey("b"));
        ASSERT_TRUE(store.Save());
    }
    {
        Store store(dir);
        EXPECT_FALSE(store.HasKey("a"));
        EXPECT_EQ(store.GetInt("b"), 2);
        // Starts from values loaded from the disk, so the save must write out the emptiness;
        // otherwise "b" would return in the last check.
        store.DeleteAll();
        EXPECT_EQ(store.Count(), 0u);
        ASSERT_TRUE(store.Save());
    }
    EXPECT_EQ(Store(dir).Count(), 0u);
}

TEST_F(StoreTest, ChangesStayInMemoryUntilSave) {
    Store store(dir);
    store.SetInt("x", 1);
    EXPECT_FALSE(std::filesystem::exists(dir)) << "the folder is made by Save only";
    // A second Store on the folder reads the disk and shares no memory with the first, so it finds
    // nothing yet.
    EXPECT_EQ(Store(dir).Count(), 0u);
    ASSERT_TRUE(store.Save());
    store.SetInt("x", 2);
    // The disk still has the saved 1 while the first store already holds 2.
    EXPECT_EQ(Store(dir).GetInt("x"), 1);
    EXPECT_EQ(store.FilePath(), dir / "prefs.json");
    EXPECT_EQ(store.DataDir(), dir);
}

TEST_F(StoreTest, FloatsReadBackBitForBit) {
    // Values that lose something in careless text conversion: fractions with no exact binary form,
    // negative zero, the smallest normal and subnormal numbers, both extremes, and the infinities
    // and NaN, for which JSON has no number.
    const float values[] = {0.1f,
                            1.0f / 3.0f,
                            1234.56f,
                            -0.0f,
                            FLT_MIN,
                            std::numeric_limits<float>::denorm_min(),
                            FLT_MAX,
                            -FLT_MAX,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    // The key as appended text: "f" + std::to_string(i) draws GCC 12's false -Wrestrict.
    auto key = [](size_t i) { return std::string(1, 'f').append(std::to_string(i)); };
    {
        Store store(dir);
        for (size_t i = 0; i < std::size(values); ++i) {
            store.SetFloat(key(i), values[i]);
        }
        ASSERT_TRUE(store.Save());
    }
    Store again(dir);
    for (size_t i = 0; i < std::size(values); ++i) {
        // The default 42 is not in the list, so a value that was lost or refused cannot pass.
        const float got = again.GetFloat(key(i), 42.0f);
        // NaN is unequal even to itself, so only its being NaN is checked, not its bits.
        if (std::isnan(values[i])) {
            EXPECT_TRUE(std::isnan(got));
        } else {
            // Compares bits because -0.0f == 0.0f is true and would hide a lost sign.
            EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(values[i]))
                << values[i];
        }
    }
}

TEST_F(StoreTest, KeysAndTextsOfAnyCharacters) {
    // The length is given because construction from a plain literal would stop at the NUL and
    // yield just "a".
    const std::string withNul("a\0b", 3);
    const std::string texts[] = {
        "ação", "日本語", "🚚 caminhão", "aspas \" e \\ barra", "linha\nnova\ttab\x01", withNul, ""};
    {
        Store store(dir);
        // Each text is used in the key as well as the value, so both sides need correct escaping.
        for (const std::string& t : texts) store.SetString("chave " + t, t);
        ASSERT_TRUE(store.Save());
    }
    Store again(dir);
    for (const std::string& t : texts) EXPECT_EQ(again.GetString("chave " + t, "?"), t);
}

TEST_F(StoreTest, InvalidUtf8IsReplacedWithAWarning) {
    Log::Clear();
    Store store(dir);
    store.SetString("name", "bad \xC3 byte \xFF end");
    // "\xC3" opens a two-byte sequence but a space follows, and "\xFF" never occurs in UTF-8. Each
    // becomes one U+FFFD, the bytes EF BF BD, already when set and not only on saving.
    EXPECT_EQ(store.GetString("name"), "bad \xEF\xBF\xBD byte \xEF\xBF\xBD end");
    EXPECT_TRUE(Log::Contains("not valid UTF-8"));
    // An overlong form of '/'. Both bytes are invalid, so two replacements result.
    store.SetString("overlong", "\xC0\xAF");
    EXPECT_EQ(store.GetString("overlong"), "\xEF\xBF\xBD\xEF\xBF\xBD");
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(Store(dir).GetString("name"), "bad \xEF\xBF\xBD byte \xEF\xBF\xBD end");
}

TEST_F(StoreTest, FileKeepsTheTypeOfEachValue) {
    Store store(dir);
    store.SetInt("k", 3);
    store.SetFloat("f", 0.5f);
    store.SetString("s", "x");
    store.SetFloat("n", std::numeric_limits<float>::quiet_NaN());
    ASSERT_TRUE(store.Save());
    const auto file = nlohmann::json::parse(test_support::ReadText(dir / "prefs.json"));
    // Pins the layout on disk: a version beside a "values" object whose entries hold a type "t"
    // and a value "v". Changing it would make existing files unreadable.
    EXPECT_EQ(file["version"], 1);
    EXPECT_EQ(file["values"]["k"], (nlohmann::json{{"t", "int"}, {"v", 3}}));
    EXPECT_EQ(file["values"]["f"], (nlohmann::json{{"t", "float"}, {"v", 0.5}}));
    EXPECT_EQ(file["values"]["s"], (nlohmann::json{{"t", "string"}, {"v", "x"}}));
    // JSON has no NaN, so it is stored as text while "t" still says float.
    EXPECT_EQ(file["values"]["n"], (nlohmann::json{{"t", "float"}, {"v", "NaN"}}));
}

}  // namespace
}  // namespace boleia

// Store: the persisted key-value store of ints, floats and strings (player progress and
// choices), kept in <dataDir>/prefs.json.
//
// Changes live in memory until Save, which the game calls when it wants them on disk; Save
// replaces the file atomically, so a crash keeps either the old or the new contents. A save cut
// short can leave its temporary file (prefs.json.tmp-XXXXXX); the next start removes it. A damaged
// file is never lost: it is logged, renamed to prefs.json.damaged-<yyyyMMdd_HHmmss> and the
// store starts empty. Each value keeps its type: reading a key as another type gives the
// default, and a Set of another type replaces the value and its type. Keys and strings are
// UTF-8 of any characters; invalid UTF-8 is replaced by U+FFFD (with a warning) when set.
// Floats read back bit for bit, including -0, NaN and infinities.
//
// File format (version 1):
//   {"version":1,"values":{"coins":{"t":"int","v":3},"fuel":{"t":"float","v":150.5},
//                          "name":{"t":"string","v":"Jogador"}}}
//   Non-finite floats are the strings "NaN", "Infinity" and "-Infinity".
//
// Main thread only. Keep one Store per data folder: two would overwrite each other's saves.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace boleia {

class Store {
public:
    // Opens <dataDir>/prefs.json. The folder is not created until the first Save.
    explicit Store(std::filesystem::path dataDir);

    int GetInt(std::string_view key, int def = 0) const;
    float GetFloat(std::string_view key, float def = 0) const;
    std::string GetString(std::string_view key, std::string_view def = "") const;

    void SetInt(std::string_view key, int v);
    void SetFloat(std::string_view key, float v);
    void SetString(std::string_view key, std::string_view v);

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes every value to disk (creating the folder if needed). False, with an error in the
    // log, when it could not; the file on disk is then as it was before the call.
    bool Save();

    const std::filesystem::path& DataDir() const { return dataDir_; }
    const std::filesystem::path& FilePath() const { return file_; }  // <dataDir>/prefs.json
    size_t Count() const { return values_.size(); }

    // Where the damaged file this store started from is kept (the set-aside copy, or the file
    // itself when it could not be moved); none when the file was fine or missing. The game tells
    // the player once (DamageReported / MarkDamageReported) and knows this was not a first start.
    const std::optional<std::filesystem::path>& DamagedCopy() const { return damagedCopy_; }
    bool DamageReported() const { return damageReported_; }
    void MarkDamageReported() { damageReported_ = true; }

private:
    using Value = std::variant<int, float, std::string>;

    void Load();
    void SetAside(const std::string& reason);
    void Put(std::string_view key, Value value);

    std::filesystem::path dataDir_;
    std::filesystem::path file_;
    std::map<std::string, Value, std::less<>> values_;
    // A damaged or unreadable file that could not be renamed aside: Save must not overwrite it.
    bool protectDamaged_ = false;
    std::optional<std::filesystem::path> damagedCopy_;
    bool damageReported_ = false;
};

}  // namespace boleia

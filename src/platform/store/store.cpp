// Store: typed values in memory, loaded from and saved to prefs.json.
#include "platform/store/store.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/core/log.h"
#include "platform/format/date_format.h"
#include "platform/format/utf8.h"
#include "platform/store/atomic_file.h"
#include "platform/store/json_file.h"

namespace boleia {
namespace {

using nlohmann::json;

// Keeps typed values in a map that is filled once from disk at construction and written back whole
// by Save. Loading is all or nothing: a file with one bad part is renamed out of the way and the
// store starts empty. If that rename fails, a flag makes Save refuse until the file is gone, so
// the damaged data is not overwritten. Setters and deletes touch only memory, and are lost unless
// Save follows.
constexpr int kFormatVersion = 1;
constexpr const char* kFileName = "prefs.json";

std::string Quoted(const std::filesystem::path& p) {
    std::string out = "\"";  // appended, not "\"" + string: GCC 12 warns on that falsely
    out += p.string();
    out += '"';
    return out;
}

// JSON has no way to write NaN or the infinities, so they are stored as strings, which DecodeValue
// turns back for type "float" only.
json EncodeFloat(float v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    return double(v);  // exact; the writer prints enough digits to read the same double back
}

// Decodes one stored value; returns false with a reason when it has the wrong shape.
bool DecodeValue(const json& entry, std::variant<int, float, std::string>& out,
                 std::string& reason) {
    if (!entry.is_object() || !entry.contains("t") || !entry.contains("v") ||
        !entry["t"].is_string()) {
        reason = "a value is not {\"t\":type,\"v\":value}";
        return false;
    }
    const std::string type = entry["t"].get<std::string>();
    const json& v = entry["v"];
    if (type == "int") {
        // Negative integers take the second branch. 3000000000 is above 2147483647 and 3.0 is not
        // an integer, so both fall through to the reason below.
        if (v.is_number_unsigned()) {  // the parser reads every non-negative integer so
            const auto u = v.get<json::number_unsigned_t>();
            // Compared in the wide unsigned type before the cast, so a huge value is refused
            // rather than wrapped into the int range.
            if (u <= json::number_unsigned_t(std::numeric_limits<int>::max())) {
                out = int(u);
                return true;
            }
        } else if (v.is_number_integer()) {
            const auto i = v.get<json::number_integer_t>();
            if (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max()) {
                out = int(i);
                return true;
            }
        }
        reason = "an int value is not a whole number in the int range";
        return false;
    }
    if (type == "float") {
        if (v.is_number()) {
            const double d = v.get<double>();
            // The range is checked first because converting a double beyond the float range is
            // undefined. A whole number such as 5 is accepted here too.
            if (std::fabs(d) <= double(std::numeric_limits<float>::max())) {
                out = float(d);
                return true;
            }
        } else if (v.is_string()) {
            const std::string s = v.get<std::string>();
            if (s == "NaN") out = std::numeric_limits<float>::quiet_NaN();
            if (s == "Infinity") out = std::numeric_limits<float>::infinity();
            if (s == "-Infinity") out = -std::numeric_limits<float>::infinity();
            // Any other string leaves `out` alone and falls through to the error.
            if (s == "NaN" || s == "Infinity" || s == "-Infinity") return true;
        }
        reason = "a float value is not a number in the float range";
        return false;
    }
    if (type == "string") {
        if (v.is_string()) {
            out = v.get<std::string>();
            return true;
        }
        reason = "a string value is not a string";
        return false;
    }
    reason = "a value has the unknown type \"" + type + "\"";
    return false;
}

}  // namespace

// The file path is built from the member, since the parameter has already been moved from. This
// relies on dataDir_ being declared before file_.
Store::Store(std::filesystem::path dataDir)
    : dataDir_(std::move(dataDir)), file_(dataDir_ / kFileName) {
    Load();
}

void Store::Load() {
    // One store per folder, and this one has not saved yet: any temporary file of ours here is
    // what a save cut short by a crash or a kill left behind.
    if (const int removed = RemoveStaleTemporaries(file_); removed > 0) {
        Log::Info("Store: removed " + std::to_string(removed) +
                  " temporary file(s) of an interrupted save beside " + Quoted(file_) + ".");
    }
    json root;
    std::string problem;
    switch (ReadJsonFile(file_, root, &problem)) {
        case ReadResult::Missing:
            return;  // first start
        case ReadResult::Failed:
            SetAside("it " + problem);
            return;
        case ReadResult::Ok:
            break;
    }
    // The keys are tested before they are indexed, because indexing a non-const JSON object with a
    // missing key would insert a null.
    if (!root.is_object() || !root.contains("version") || !root.contains("values")) {
        SetAside("it is not an object with \"version\" and \"values\"");
        return;
    }
    // The integer test comes first: a version of 1.5 would convert to 1 and pass, and a string
    // would make the conversion throw.
    if (!root["version"].is_number_integer() ||
        root["version"].get<long long>() != kFormatVersion) {
        SetAside("its version is not " + std::to_string(kFormatVersion));
        return;
    }
    if (!root["values"].is_object()) {
        SetAside("its \"values\" is not an object");
        return;
    }
    // Values gather here and reach values_ only when every entry has decoded.
    std::map<std::string, Value, std::less<>> loaded;
    for (const auto& [key, entry] : root["values"].items()) {
        Value value;
        std::string reason;
        if (!DecodeValue(entry, value, reason)) {
            SetAside(reason);
            return;
        }
        loaded.emplace(key, std::move(value));
    }
    values_ = std::move(loaded);
}

// Renames the damaged file to a free name beside it. The first try has no number, the next ends in
// "-2", then "-3". Whether the rename works decides if Save may write to the old path.
void Store::SetAside(const std::string& reason) {
    // Two damaged files within one second must not overwrite each other.
    const std::string stamp = FormatDate(LocalNow(), "yyyyMMdd_HHmmss");
    std::filesystem::path aside;
    std::error_code ec;
    for (int n = 1;; ++n) {
        std::string name = std::string(kFileName) + ".damaged-" + stamp;
        if (n > 1) name += "-" + std::to_string(n);
        aside = dataDir_ / name;
        // The link itself is examined, not its target, so a dangling link also counts as a taken
        // name. Without this test, the rename could replace an earlier damaged copy.
        if (!std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) break;
    }
    std::filesystem::rename(file_, aside, ec);
    if (ec) {
        // The damaged file still sits at the path Save writes to, so saving is blocked and the
        // copy to look for is the file itself.
        protectDamaged_ = true;
        damagedCopy_ = file_;
        Log::Error("Store: " + Quoted(file_) + " is damaged (" + reason +
                   ") and could not be set aside as " + Quoted(aside) + " (" + ec.message() +
                   "); the store starts empty and will not save over it until it is moved away.");
        return;
    }
    protectDamaged_ = false;
    damagedCopy_ = aside;
    Log::Warning("Store: " + Quoted(file_) + " is damaged (" + reason + "); it was set aside as " +
                 Quoted(aside) + " and the store starts empty.");
}

// Types are not converted: a key stored as a float gives `def` here, just as a missing key does.
// The other getters follow the same rule.
int Store::GetInt(std::string_view key, int def) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return def;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : def;
}

float Store::GetFloat(std::string_view key, float def) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return def;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : def;
}

std::string Store::GetString(std::string_view key, std::string_view def) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return std::string(def);
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string(def);
}

// Every setter goes through here, because the JSON writer throws on invalid UTF-8 and one bad
// string would make the whole Save fail. Two keys that differ only in broken bytes can become the
// same key, and then the later value wins.
void Store::Put(std::string_view key, Value value) {
    bool keyChanged = false;
    std::string validKey = ValidUtf8(key, &keyChanged);
    if (keyChanged) {
        Log::Warning("Store: the key \"" + validKey +
                     "\" is not valid UTF-8; its broken bytes were replaced by U+FFFD.");
    }
    if (auto* text = std::get_if<std::string>(&value)) {
        bool textChanged = false;
        *text = ValidUtf8(*text, &textChanged);
        if (textChanged) {
            Log::Warning("Store: the text set for \"" + validKey +
                         "\" is not valid UTF-8; its broken bytes were replaced by U+FFFD.");
        }
    }
    // Replaces the old value together with its type, so setting a string over an int makes GetInt
    // return its default.
    values_.insert_or_assign(std::move(validKey), std::move(value));
}

void Store::SetInt(std::string_view key, int v) {
    Put(key, v);
}
void Store::SetFloat(std::string_view key, float v) {
    Put(key, v);
}
void Store::SetString(std::string_view key, std::string_view v) {
    Put(key, std::string(v));
}

bool Store::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void Store::DeleteKey(std::string_view key) {
    const auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
}

// The file keeps its old values until the next Save, which then writes an empty set.
void Store::DeleteAll() {
    values_.clear();
}

// Writes the full map each time, so keys deleted since the last save vanish from the file. On
// false the values stay in memory and the call can be repeated.
bool Store::Save() {
    std::error_code ec;
    if (protectDamaged_) {
        // The player may have moved the damaged file away since; otherwise keep refusing.
        if (std::filesystem::exists(std::filesystem::symlink_status(file_, ec))) {
            Log::Error("Store: not saving: " + Quoted(file_) +
                       " is a damaged file that could not be set aside; move it away.");
            return false;
        }
        protectDamaged_ = false;
    }
    if (!dataDir_.empty()) std::filesystem::create_directories(dataDir_, ec);
    if (ec) {
        Log::Error("Store: could not save " + Quoted(file_) +
                   ": creating the folder: " + ec.message());
        return false;
    }
    // Starts as an object on purpose: with no values, a default JSON value would be written as
    // null, and Load would set the file aside.
    json values = json::object();
    for (const auto& [key, value] : values_) {
        if (const int* i = std::get_if<int>(&value)) {
            // The nested pairs become an object, so 7 is stored as {"t":"int","v":7}, the shape
            // DecodeValue expects.
            values[key] = {{"t", "int"}, {"v", *i}};
        } else if (const float* f = std::get_if<float>(&value)) {
            values[key] = {{"t", "float"}, {"v", EncodeFloat(*f)}};
        } else {
            values[key] = {{"t", "string"}, {"v", std::get<std::string>(value)}};
        }
    }
    const json root = {{"version", kFormatVersion}, {"values", std::move(values)}};
    std::string error;
    // Indents by one tab per level and ends with a newline.
    if (!WriteFileAtomic(file_, root.dump(1, '\t') + "\n", &error)) {
        Log::Error("Store: could not save " + Quoted(file_) + ": " + error);
        return false;
    }
    return true;
}

}  // namespace boleia

// Settings: settings.json and --set overrides, reported by key only.
#include "platform/store/settings.h"

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/store/json_file.h"

namespace boleia {
namespace {

using nlohmann::json;

// Builds the settings map in two layers, first the file, then the command line, so an override
// replaces the file's value for the same key. Both layers pass the same check against the known
// settings before a value is used. Problems never stop the load: each is logged at once and also
// collected, so the caller can show them all together. After loading, the map is plain memory, and
// changes to it are not written back to the file.
constexpr const char* kFileName = "settings.json";

// Only the ends are trimmed, and text made of blanks alone gives an empty string, which the
// override loop treats as no key.
std::string Trim(std::string_view s) {
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return "";
    const size_t last = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(first, last - first + 1));
}

std::string Quoted(const std::filesystem::path& p) {
    std::string out = "\"";  // appended, not "\"" + string: GCC 12 warns on that falsely
    out += p.string();
    out += '"';
    return out;
}

struct Problems {
    std::vector<std::string> lines;
    void Add(std::string line) {
        Log::Warning("Settings: " + line);
        // Moved only after logging, since the line is empty or unspecified afterwards.
        lines.push_back(std::move(line));
    }
};

// Reads the file into `out`; on any problem leaves `out` untouched and reports it.
void ReadFile(const std::filesystem::path& file,
              std::map<std::string, std::string, std::less<>>& out, Problems& problems) {
    json root;
    std::string problem;
    switch (ReadJsonFile(file, root, &problem)) {
        case ReadResult::Missing:
            return;
        case ReadResult::Failed:
            problems.Add(Quoted(file) + " " + problem + "; it is ignored.");
            return;
        case ReadResult::Ok:
            break;
    }
    if (!root.is_object()) {
        problems.Add(Quoted(file) + " is not a JSON object; it is ignored.");
        return;
    }
    // Filled separately so that a bad value late in the file cannot leave half of the settings in
    // `out`.
    std::map<std::string, std::string, std::less<>> values;
    for (const auto& [key, value] : root.items()) {
        if (value.is_string()) {
            values[key] = value.get<std::string>();
        } else if (value.is_boolean() || value.is_number()) {
            // The JSON text of the value becomes the setting, so 0.50 is kept as "0.5". A JSON
            // true becomes "true", which a setting that takes "on" or "off" then refuses.
            values[key] = value.dump();
        } else {
            problems.Add(Quoted(file) + ": the value of \"" + key +
                         "\" is not a string, number or boolean; the file is ignored.");
            return;
        }
    }
    Log::Info("Settings: read " + std::to_string(values.size()) + " values from " + Quoted(file) +
              ".");
    out = std::move(values);
}

// Checks one value against the table of known settings: an unknown key is kept (with a warning),
// a value its key does not accept is dropped. `where` names the source: "--set" or the file.
bool CheckKnown(const std::string& where, const std::string& key, std::string_view value,
                Problems& problems) {
    const KnownSetting* known = FindKnownSetting(key);
    if (!known) {
        problems.Add(where + ": \"" + key +
                     "\" is not a setting the game reads; it is kept but has no effect. Known "
                     "settings: " +
                     KnownSettingKeys() + ".");
        return true;
    }
    // Empty text passes before the check runs, because the number and address checks would refuse
    // it though it stands for the default.
    if (value.empty() || known->accepts(value)) return true;
    problems.Add(where + ": the value of \"" + key +
                 "\" is not accepted (accepted: " + known->accepted + "); it is ignored.");
    return false;
}

}  // namespace

Settings Settings::Load(const std::filesystem::path& dataDir,
                        const std::vector<std::string>& overrides, std::string* error) {
    Settings settings;
    Problems problems;
    ReadFile(dataDir / kFileName, settings.values_, problems);
    const std::string fileName = Quoted(dataDir / kFileName);
    // Erasing invalidates the iterator, so the loop goes on from the one erase returns and
    // advances by itself only when the entry stays.
    for (auto it = settings.values_.begin(); it != settings.values_.end();) {
        if (CheckKnown(fileName, it->first, it->second, problems))
            ++it;
        else
            it = settings.values_.erase(it);
    }
    for (size_t i = 0; i < overrides.size(); ++i) {
        const std::string& item = overrides[i];
        const size_t equals = item.find('=');
        // Text without '=' and text that starts with '=' both end up with an empty key and are
        // reported alike, by position counted from 1.
        const std::string key = equals == std::string::npos ? "" : Trim(item.substr(0, equals));
        if (key.empty()) {
            // Do not echo the text: it may be a secret typed without its key.
            problems.Add("--set argument " + std::to_string(i + 1) +
                         " is not key=value with a key; it is ignored.");
            continue;
        }
        // A key was found, so `equals` is a real position. "creatorCode=a=b" gives the value
        // "a=b", blanks included.
        const std::string value = item.substr(equals + 1);
        // A refused override leaves the file's value, or that of an earlier override, in place.
        // When a key is given twice, the last accepted one wins.
        if (!CheckKnown("--set", key, value, problems)) continue;
        settings.values_[key] = value;
        Log::Info("Settings: \"" + key + "\" set from the command line.");
    }
    if (error) {
        error->clear();
        for (const std::string& line : problems.lines) {
            if (!error->empty()) *error += '\n';
            *error += line;
        }
    }
    return settings;
}

// `def` is used only when the key is absent; a key stored with empty text returns that empty text.
std::string Settings::Get(std::string_view key, std::string_view def) const {
    const auto it = values_.find(key);
    return it == values_.end() ? std::string(def) : it->second;
}

bool Settings::Has(std::string_view key) const {
    return values_.find(key) != values_.end();
}

// Skips the check against the known settings that Load makes, so the caller must pass a value the
// key accepts.
void Settings::Set(std::string_view key, std::string_view value) {
    values_.insert_or_assign(std::string(key), std::string(value));
}

std::vector<std::string> Settings::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(values_.size());
    for (const auto& entry : values_) keys.push_back(entry.first);
    return keys;
}

}  // namespace boleia

// Settings: values that are not player choices (services address, culture, ads provider and
// unit ids, the creator code), read from an optional <dataDir>/settings.json and from
// "--set key=value" overrides. Values may be secrets: only keys are ever logged or reported.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace boleia {

// The creator code credited by the creator-money field unless the "creatorCode" setting says
// otherwise. A secret of sorts: never log it.
inline constexpr const char* kDefaultCreatorCode = "MoonPQX7R19";

// The keys the game reads (KnownSettings below lists them with their accepted values).
namespace SettingKeys {
inline constexpr const char* kServicesAddress = "servicesAddress";  // "host:port"; "" = embedded
inline constexpr const char* kServicesAddressOld = "services";      // older name of the same
inline constexpr const char* kCulture = "culture";                  // "pt-BR"; "" = from locale
inline constexpr const char* kAdsProvider = "ads";  // "simulated" = the simulated ads
inline constexpr const char* kAdsFill = "adsFill";
inline constexpr const char* kAdsLoadSeconds = "adsLoadSeconds";
inline constexpr const char* kAdsDurationSeconds = "adsDurationSeconds";
inline constexpr const char* kAdsNetwork = "adsNetwork";
inline constexpr const char* kAdsRewardedUnitId = "adsRewardedUnit";
inline constexpr const char* kAdsInterstitialUnitId = "adsInterstitialUnit";
inline constexpr const char* kCreatorCode = "creatorCode";
inline constexpr const char* kSite = "site";
}  // namespace SettingKeys

// One known setting: its key, the accepted values as a warning names them, and the check.
struct KnownSetting {
    const char* key;
    const char* accepted;                     // e.g. "\"simulated\" or \"none\""
    bool (*accepts)(std::string_view value);  // the empty value always means "the default"
};

// Every key the game reads, in the order the README lists them.
const std::vector<KnownSetting>& KnownSettings();
// The known setting of that key (exact letter case), or null.
const KnownSetting* FindKnownSetting(std::string_view key);
// "servicesAddress, services, culture, ...": the known keys, for a warning.
std::string KnownSettingKeys();

class Settings {
public:
    Settings() = default;

    // Reads <dataDir>/settings.json when it exists: a flat JSON object whose values are
    // strings, numbers or booleans (numbers and booleans are kept as their JSON text, "25",
    // "0.5", "true"). A file that cannot be read or parsed, or holds any other kind of value,
    // is ignored as a whole. Then applies each "key=value" override (split at the first '=',
    // blanks around the key dropped; the value is taken as written). Malformed overrides are
    // skipped. A key the game does not read is kept, with a warning naming the known keys; a
    // value a known key does not accept is dropped (the game uses its default), with a warning
    // naming the accepted values. Every problem is logged at warning level and, when `error`
    // is given, listed in *error one per line (empty when there was none); none names a value.
    static Settings Load(const std::filesystem::path& dataDir,
                         const std::vector<std::string>& overrides, std::string* error);

    std::string Get(std::string_view key, std::string_view def) const;
    bool Has(std::string_view key) const;
    void Set(std::string_view key, std::string_view value);
    std::vector<std::string> Keys() const;  // sorted, for listings that must not show values

private:
    std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace boleia

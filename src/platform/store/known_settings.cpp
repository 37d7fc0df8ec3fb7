// The table of the settings the game reads, with the values each accepts.
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/format/culture.h"
#include "platform/store/settings.h"

namespace boleia {
namespace {

// Decides which text values a setting may hold, by pairing each key with a check function and a
// phrase for warnings. The checks look at the text alone and keep nothing, so a new setting needs
// a table row and, if no existing check fits, one more function. Lookup by key and the joined key
// list both walk that one table, so they cannot disagree about what is known.
bool AnyText(std::string_view) {
    return true;
}

// The view is copied because strtod needs a terminated string. The whole text must be used up:
// "0.5" passes, while "0.5s" and empty text fail. Both bounds are included.
bool Number(std::string_view value, double min, double max) {
    const std::string text(value);
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == '\0' && std::isfinite(number) && number >= min &&
           number <= max;
}

bool Share(std::string_view value) {
    return Number(value, 0, 1);
}

bool Seconds(std::string_view value) {
    return Number(value, 0, 3600);
}

bool AdsProvider(std::string_view value) {
    return value == "simulated" || value == "none";
}

bool OnOff(std::string_view value) {
    return value == "on" || value == "off";
}

// "[http://]host:port": what the services client connects to.
bool ServicesAddress(std::string_view value) {
    if (value.starts_with("http://")) value.remove_prefix(7);
    if (value.ends_with('/')) value.remove_suffix(1);
    const size_t colon = value.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    const std::string_view host = value.substr(0, colon);
    if (host.find_first_of("/ \t?#@") != std::string_view::npos) return false;
    const std::string_view port = value.substr(colon + 1);
    // Five digits at most keep the sum below within 99999, which cannot overflow an int.
    if (port.empty() || port.size() > 5) return false;
    int number = 0;
    for (char c : port) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    return number >= 1 && number <= 65535;
}

bool WebAddress(std::string_view value) {
    for (std::string_view scheme : {"https://", "http://"})
        if (value.starts_with(scheme) && value.size() > scheme.size() &&
            value.find(' ') == std::string_view::npos)
            return true;
    return false;
}

// The culture returned is dropped; only the match level counts, and any level but None passes.
bool CultureName(std::string_view value) {
    CultureMatch match = CultureMatch::None;
    Culture::FromName(value, &match);
    return match != CultureMatch::None;
}

}  // namespace

const std::vector<KnownSetting>& KnownSettings() {
    // Built on the first call and never changed, so pointers into it stay valid.
    static const std::vector<KnownSetting> table = {
        {SettingKeys::kServicesAddress, "an address http://host:port or host:port",
         ServicesAddress},
        {SettingKeys::kServicesAddressOld, "an address http://host:port or host:port",
         ServicesAddress},
        {SettingKeys::kCulture, "a culture name such as pt-BR or en-US", CultureName},
        {SettingKeys::kCreatorCode, "any text", AnyText},
        {SettingKeys::kSite, "a web address starting with https:// or http://", WebAddress},
        {SettingKeys::kAdsProvider, "\"simulated\" or \"none\"", AdsProvider},
        {SettingKeys::kAdsFill, "a number from 0 to 1", Share},
        {SettingKeys::kAdsLoadSeconds, "seconds from 0 to 3600", Seconds},
        {SettingKeys::kAdsDurationSeconds, "seconds from 0 to 3600", Seconds},
        {SettingKeys::kAdsNetwork, "\"on\" or \"off\"", OnOff},
        {SettingKeys::kAdsRewardedUnitId, "an ad unit id (any text)", AnyText},
        {SettingKeys::kAdsInterstitialUnitId, "an ad unit id (any text)", AnyText},
    };
    return table;
}

const KnownSetting* FindKnownSetting(std::string_view key) {
    for (const KnownSetting& setting : KnownSettings())
        if (key == setting.key) return &setting;
    return nullptr;
}

std::string KnownSettingKeys() {
    std::string keys;
    for (const KnownSetting& setting : KnownSettings()) {
        if (!keys.empty()) keys += ", ";
        keys += setting.key;
    }
    return keys;
}

}  // namespace boleia

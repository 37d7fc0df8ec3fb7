// GameCulture: --culture, the setting, or the system's locale, with pt-BR as the fallback.
#include "core/GameCulture.h"

#include <string>

#include "platform/core/log.h"

namespace boleia {

// Picks one source for the culture name, then lets Culture::FromName resolve it; the match grade
// it reports decides both the log level and whether its culture is kept. With neither argument
// given, the system locale is tried, and a match on language alone passes without a warning.
Culture ChooseGameCulture(std::string_view option, std::string_view setting) {
    const bool requested = !option.empty() || !setting.empty();
    // Empty means not given: option "" with setting "en-US" looks up "en-US". A non-empty option
    // that turns out to be unknown does not fall back to the setting.
    const std::string name(!option.empty() ? option : !setting.empty() ? setting : "");
    const std::string source = !option.empty()    ? "--culture \"" + name + "\""
                               : !setting.empty() ? "the culture setting \"" + name + "\""
                                                  : "";
    if (!requested) {
        const std::string system = Culture::EnvironmentLocaleName();
        CultureMatch match = CultureMatch::None;
        Culture culture = Culture::FromName(system, &match);
        if (match != CultureMatch::None) {
            Log::Info("Culture: " + culture.name + ", from the system locale \"" + system + "\".");
            return culture;
        }
        Log::Info("Culture: the system locale \"" + system +
                  "\" gives no known number format; using " + std::string(kGameCultureName) +
                  ", the game's language.");
        return Culture::FromName(kGameCultureName);
    }
    CultureMatch match = CultureMatch::None;
    Culture culture = Culture::FromName(name, &match);
    switch (match) {
        case CultureMatch::Exact:
            Log::Info("Culture: " + culture.name + ", from " + source + ".");
            return culture;
        case CultureMatch::Language:
            Log::Warning("Culture: " + source + " names a region we do not know; using " +
                         culture.name + " for its language.");
            return culture;
        case CultureMatch::None:
            break;
    }
    // Reached only when the requested name matched nothing. The system locale is not tried here
    // either.
    Log::Warning("Culture: " + source + " is not a culture we know (known: " +
                 Culture::KnownNames() + "); using " + std::string(kGameCultureName) + ".");
    return Culture::FromName(kGameCultureName);
}

}  // namespace boleia

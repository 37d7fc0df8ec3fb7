// Culture: the table of known number formats, locale-name parsing and the current culture.
#include "platform/format/culture.h"

#include <array>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <forward_list>
#include <mutex>

namespace boleia {
namespace {

constexpr const char* kNbsp = "\u00A0";        // no-break space
constexpr const char* kNarrowNbsp = "\u202F";  // narrow no-break space (French grouping)
constexpr const char* kApostrophe = "\u2019";  // Swiss grouping

struct CultureRow {
    const char* name;
    const char* decimalSeparator;
    const char* groupSeparator;
    const char* currencySymbol;
    const char* currencyPositive;
    const char* currencyNegative;
};

// Separators and currency layouts as the platform's ICU data gives them, except that the
// symbol-number space of pt-BR is an ordinary space, which is how the game itself writes
// "R$ " everywhere. A bare language maps to the first row of that language.
constexpr std::array kCultures = {
    CultureRow{"pt-BR", ",", ".", "R$", "$ n", "-$ n"},
    CultureRow{"pt-PT", ",", kNbsp, "\u20AC", "n $", "-n $"},
    CultureRow{"en-US", ".", ",", "$", "$n", "-$n"},
    CultureRow{"en-GB", ".", ",", "\u00A3", "$n", "-$n"},
    CultureRow{"en-CA", ".", ",", "$", "$n", "-$n"},
    CultureRow{"en-AU", ".", ",", "$", "$n", "-$n"},
    CultureRow{"es-ES", ",", ".", "\u20AC", "n $", "-n $"},
    CultureRow{"es-MX", ".", ",", "$", "$n", "-$n"},
    CultureRow{"es-AR", ",", ".", "$", "$ n", "-$ n"},
    CultureRow{"es-CO", ",", ".", "$", "$ n", "-$ n"},
    CultureRow{"es-CL", ",", ".", "$", "$n", "-$n"},
    CultureRow{"fr-FR", ",", kNarrowNbsp, "\u20AC", "n $", "-n $"},
    CultureRow{"fr-CA", ",", kNbsp, "$", "n $", "-n $"},
    CultureRow{"fr-BE", ",", kNarrowNbsp, "\u20AC", "n $", "-n $"},
    CultureRow{"de-DE", ",", ".", "\u20AC", "n $", "-n $"},
    CultureRow{"de-AT", ",", kNbsp, "\u20AC", "$ n", "-$ n"},
    CultureRow{"de-CH", ".", kApostrophe, "CHF", "$ n", "$-n"},
    CultureRow{"it-IT", ",", ".", "\u20AC", "n $", "-n $"},
    CultureRow{"it-CH", ".", kApostrophe, "CHF", "$ n", "$-n"},
};

Culture FromRow(const CultureRow& row) {
    Culture c;
    c.name = row.name;
    c.decimalSeparator = row.decimalSeparator;
    c.groupSeparator = row.groupSeparator;
    c.currencySymbol = row.currencySymbol;
    c.currencyPositivePattern = row.currencyPositive;
    c.currencyNegativePattern = row.currencyNegative;
    return c;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& ch : out) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return Lower(a) == Lower(b);
}

}  // namespace

Culture Culture::Invariant() {
    return Culture{};
}

Culture Culture::FromName(std::string_view localeName, CultureMatch* match) {
    CultureMatch ignored;
    if (!match) match = &ignored;
    *match = CultureMatch::None;
    // POSIX locale names look like language_REGION.encoding@modifier.
    std::string_view base = localeName.substr(0, localeName.find_first_of(".@"));
    if (base.empty() || EqualsIgnoreCase(base, "C") || EqualsIgnoreCase(base, "POSIX")) {
        return Invariant();
    }
    const size_t cut = base.find_first_of("-_");
    const std::string language = Lower(base.substr(0, cut));
    const std::string region = cut == std::string_view::npos ? "" : Lower(base.substr(cut + 1));

    const CultureRow* languageDefault = nullptr;
    for (const CultureRow& row : kCultures) {
        const std::string_view rowName = row.name;
        if (Lower(rowName.substr(0, 2)) != language || language.size() != 2) continue;
        if (!languageDefault) languageDefault = &row;
        if (!region.empty() && Lower(rowName.substr(3)) == region) {
            *match = CultureMatch::Exact;
            return FromRow(row);
        }
    }
    if (!languageDefault) return Invariant();
    *match = region.empty() ? CultureMatch::Exact : CultureMatch::Language;
    return FromRow(*languageDefault);
}

std::string Culture::EnvironmentLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return value;
    }
    return "";
}

Culture Culture::FromEnvironment() {
    return FromName(EnvironmentLocaleName());
}

std::string Culture::KnownNames() {
    std::string names;
    for (const CultureRow& row : kCultures) {
        if (!names.empty()) names += ", ";
        names += row.name;
    }
    return names;
}

namespace {

// Every culture ever made current stays alive, so references handed out never dangle and
// readers need no lock; the game sets the culture a handful of times per run.
struct CurrentCultureState {
    std::mutex mutex;
    std::forward_list<Culture> kept;
    std::atomic<const Culture*> current{nullptr};
};

CurrentCultureState& State() {
    static CurrentCultureState state;
    return state;
}

}  // namespace

const Culture& CurrentCulture() {
    CurrentCultureState& s = State();
    if (const Culture* c = s.current.load(std::memory_order_acquire)) return *c;
    std::lock_guard lock(s.mutex);
    if (const Culture* c = s.current.load(std::memory_order_acquire)) return *c;
    s.kept.push_front(Culture::FromEnvironment());
    s.current.store(&s.kept.front(), std::memory_order_release);
    return s.kept.front();
}

void SetCurrentCulture(Culture culture) {
    CurrentCultureState& s = State();
    std::lock_guard lock(s.mutex);
    s.kept.push_front(std::move(culture));
    s.current.store(&s.kept.front(), std::memory_order_release);
}

}  // namespace boleia

// Culture: how numbers and money are written for a language and region (separators,
// grouping, currency), and the process-wide culture that formatting uses by default.
#pragma once

#include <string>
#include <string_view>

namespace boleia {

// How well a locale name matched the table of known cultures.
enum class CultureMatch {
    Exact,     // a known language and region ("pt_BR.UTF-8"), or a bare known language ("de")
    Language,  // a known language with an unknown region ("pt-AO"): that language's first row
    None,      // "C", "POSIX", "", or an unknown language: the invariant culture
};

struct Culture {
    std::string name;                    // canonical name ("pt-BR", "en-US"); "" = invariant
    std::string decimalSeparator = ".";  // UTF-8; may be more than one byte
    std::string groupSeparator = ",";    // UTF-8; fr-FR uses a narrow no-break space
    int groupSize = 3;                   // digits per group, counted from the decimal point
    std::string negativeSign = "-";
    int numberDecimalDigits = 2;  // decimals of "N" and "F" without a precision
    std::string currencySymbol = "\u00A4";
    // Currency layouts: '$' stands for the symbol, 'n' for the grouped amount, '-' for the sign.
    std::string currencyPositivePattern = "$n";
    std::string currencyNegativePattern = "($n)";
    int currencyDecimalDigits = 2;  // decimals of "C" without a precision

    // "pt-BR", "pt_BR.UTF-8", "en-US", "de", ...: letter case, '_' vs '-', the encoding after
    // '.' and a modifier after '@' do not matter. "C", "POSIX" and "" give the invariant
    // culture; an unknown region falls back to its language, an unknown language to invariant.
    static Culture FromName(std::string_view localeName, CultureMatch* match = nullptr);
    // The first non-empty of LC_ALL, LC_NUMERIC and LANG, through FromName.
    static Culture FromEnvironment();
    // The locale name FromEnvironment reads: the first non-empty of those variables, or "".
    static std::string EnvironmentLocaleName();
    // "pt-BR, pt-PT, en-US, ...": every culture FromName knows, for messages.
    static std::string KnownNames();
    static Culture Invariant();
};

// The culture that Format and FormatNumber use when none is given. It starts as
// Culture::FromEnvironment() on first use. The reference stays valid for the life of the
// process (earlier cultures are kept), so a caller may hold it across SetCurrentCulture.
const Culture& CurrentCulture();
void SetCurrentCulture(Culture culture);

}  // namespace boleia

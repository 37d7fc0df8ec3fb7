// Number formatting: the standard formats (N, F, C, D, G) and the public FormatNumber forms.
#include "platform/format/number_format.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <set>

#include "platform/core/log.h"
#include "platform/format/decimal_digits.h"

namespace boleia {
namespace format_detail {
namespace {

constexpr int kMaxPrecision = 99;
constexpr int kDoubleGeneralDigits = 15;  // below this many integer digits, no exponent
constexpr int kFloatGeneralDigits = 7;

struct StandardFormat {
    char letter = 0;     // upper case
    bool lower = false;  // "e"/"g" write a lower-case exponent mark
    int precision = -1;  // -1: none given
};

// A standard format is one letter and at most two digits; anything else is a custom pattern.
bool ParseStandard(std::string_view format, StandardFormat& out) {
    // The casts matter: isalpha and isdigit are undefined for negative char values, which UTF-8
    // bytes can be. A pattern such as "0.00" fails on its first character and so counts as custom.
    if (format.empty() || !std::isalpha(static_cast<unsigned char>(format[0]))) return false;
    for (char ch : format.substr(1)) {
        if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
    }
    out.letter = char(std::toupper(static_cast<unsigned char>(format[0])));
    out.lower = std::islower(static_cast<unsigned char>(format[0])) != 0;
    // With no digits the precision is -1, which differs from a given 0: "N" takes the culture's
    // decimals and "N0" none.
    out.precision = format.size() > 1 ? std::atoi(std::string(format.substr(1)).c_str()) : -1;
    return true;
}

std::string Signed(bool negative, std::string body, const Culture& culture) {
    return negative ? culture.negativeSign + body : body;
}

std::string FixedText(const FixedDigits& f, const Culture& culture, bool grouped) {
    std::string body = GroupDigits(f.intDigits, culture, grouped);
    if (!f.fracDigits.empty()) body += culture.decimalSeparator + f.fracDigits;
    // The sign is decided on the rounded digits, so -0.004 with two decimals gives "0.00" without
    // a minus.
    return Signed(f.negative && !f.IsZero(), body, culture);
}

std::string Currency(const NumberArg& n, int decimals, const Culture& culture) {
    const FixedDigits f = ToFixed(n, decimals);
    std::string amount = GroupDigits(f.intDigits, culture, true);
    if (!f.fracDigits.empty()) amount += culture.decimalSeparator + f.fracDigits;
    // As in FixedText, an amount that rounds to zero counts as positive, and here that also
    // selects the positive layout.
    const bool negative = f.negative && !f.IsZero();
    const std::string& pattern =
        negative ? culture.currencyNegativePattern : culture.currencyPositivePattern;
    std::string out;
    // In the culture's pattern '$' stands for the symbol, 'n' for the amount and '-' for the
    // negative sign; the rest is copied. With "-$n" and symbol "R$", the amount "5.00" becomes
    // "-R$5.00". Inserted text is not scanned again, so a '$' inside the symbol does no harm.
    for (char ch : pattern) {
        if (ch == '$') {
            out += culture.currencySymbol;
        } else if (ch == 'n') {
            out += amount;
        } else if (ch == '-') {
            out += culture.negativeSign;
        } else {
            out += ch;
        }
    }
    return out;
}

std::string General(const NumberArg& n, int precision, bool lowerExponent, const Culture& culture) {
    // A precision of 0 means the same as none, so "G0" and "G" both give the shortest digits.
    const SignificantDigits s = precision > 0 ? ToSignificant(n, precision) : ToShortest(n);
    // Returning here also drops the sign of -0.0.
    if (s.digits.empty()) return "0";
    int maxDigits = precision;
    if (maxDigits <= 0) {
        const int digits = int(s.digits.size());
        switch (n.kind) {
            case NumberArg::Kind::Double:
                // The limit grows with the digits the value needs: 1234567890123456.0 has 16
                // digits and scale 16, so it stays plain, while 1e15 has one digit and scale 16,
                // above 15, and becomes "1E+15".
                maxDigits = std::max(digits, kDoubleGeneralDigits);
                break;
            case NumberArg::Kind::Float:
                maxDigits = std::max(digits, kFloatGeneralDigits);
                break;
            default:
                // A 64-bit integer has at most 20 digits, so this limit is out of reach. With an
                // explicit precision it does not apply: 12345 with "G3" gives "1.23E+04".
                maxDigits = 1 << 20;
                break;  // integers never take an exponent
        }
    }
    std::string body;
    // Scale -3 is the smallest still written plainly: 0.0001 has it, while 0.00001 has scale -4
    // and becomes "1E-05".
    if (s.scale > maxDigits || s.scale < -3) {
        body = s.digits.substr(0, 1);
        if (s.digits.size() > 1) body += culture.decimalSeparator + s.digits.substr(1);
        // The scale puts the point before the first digit and this notation puts it after, so the
        // exponent is one less.
        const int exponent = s.scale - 1;
        const int magnitude = exponent < 0 ? -exponent : exponent;
        body += lowerExponent ? 'e' : 'E';
        body += exponent < 0 ? culture.negativeSign : std::string("+");
        if (magnitude < 10) body += '0';
        body += std::to_string(magnitude);
    } else if (s.scale <= 0) {
        body = "0" + culture.decimalSeparator + std::string(size_t(-s.scale), '0') + s.digits;
    } else {
        const size_t whole = size_t(s.scale);
        if (s.digits.size() <= whole) {
            // The zeros that ToShortest or ToSignificant stripped come back here: digits "12" with
            // scale 4 give "1200".
            body = s.digits + std::string(whole - s.digits.size(), '0');
        } else {
            // Digits "12345" with scale 3 split into "123" and "45".
            body = s.digits.substr(0, whole) + culture.decimalSeparator + s.digits.substr(whole);
        }
    }
    return Signed(s.negative, body, culture);
}

std::string Integer(const NumberArg& n, int minDigits, const Culture& culture) {
    FixedDigits f = ToFixed(n, 0);
    // A minDigits of -1 (none given) never passes this signed comparison, so nothing is padded.
    // The sign is not counted: -5 with "D4" gives "-0005".
    if (int(f.intDigits.size()) < minDigits) {
        f.intDigits.insert(0, size_t(minDigits) - f.intDigits.size(), '0');
    }
    // assign(1, '0'), not = "0": GCC 12 warns falsely (-Wrestrict) on that assignment here.
    if (f.intDigits.empty()) f.intDigits.assign(1, '0');
    return Signed(f.negative && !f.IsZero(), f.intDigits, culture);
}

}  // namespace

void ReportFormatErrorOnce(std::string_view message) {
    static std::mutex mutex;
    static std::set<std::string, std::less<>> reported;
    {
        // The lock covers only the set and is released before logging, so a slow log does not hold
        // up other threads reporting errors.
        std::lock_guard lock(mutex);
        if (reported.find(message) != reported.end()) return;
        // Past the cap new errors are still logged, just no longer remembered.
        if (reported.size() < 1000) reported.emplace(message);
    }
    Log::Error(message);
}

std::string FormatNumberArg(const NumberArg& n, std::string_view format, const Culture& culture) {
    // Comes before the format is parsed, so NaN and infinities give their text, with no error
    // logged, even when the format is unknown.
    if (!IsFinite(n)) return NonFiniteText(n, culture);
    StandardFormat s;
    if (!ParseStandard(format, s)) {
        return format.empty() ? General(n, -1, false, culture) : FormatCustom(n, format, culture);
    }
    const bool integral = n.kind == NumberArg::Kind::Int || n.kind == NumberArg::Kind::UInt;
    // ParseStandard accepts longer digit runs, so "N100" is not taken for a custom pattern; it
    // fails this test and falls through to the report.
    if (s.precision <= kMaxPrecision) {
        switch (s.letter) {
            case 'N':
                return FixedText(
                    ToFixed(n, s.precision < 0 ? culture.numberDecimalDigits : s.precision),
                    culture, true);
            case 'F':
                return FixedText(
                    ToFixed(n, s.precision < 0 ? culture.numberDecimalDigits : s.precision),
                    culture, false);
            case 'C':
                return Currency(n, s.precision < 0 ? culture.currencyDecimalDigits : s.precision,
                                culture);
            case 'G':
                return General(n, s.precision, s.lower, culture);
            case 'R':
                return General(n, -1, false, culture);
            case 'D':
                // The kind decides, not the value: a double holding 5.0 also ends up at the report
                // below.
                if (integral) return Integer(n, s.precision, culture);
                break;
            default:
                break;
        }
    }
    // The message names the format but not the value, so a label whose number changes each frame
    // still gives one distinct text.
    ReportFormatErrorOnce("Format: the number format \"" + std::string(format) +
                          "\" is not supported for this value; writing it in general form. "
                          "Use N, F, C, G, D (integers only) or a pattern such as \"0.00\".");
    return General(n, -1, false, culture);
}

}  // namespace format_detail

using format_detail::NumberArg;

std::string FormatNumber(double v, std::string_view format, const Culture& culture) {
    NumberArg n;
    n.kind = NumberArg::Kind::Double;
    n.d = v;
    return format_detail::FormatNumberArg(n, format, culture);
}

std::string FormatNumber(float v, std::string_view format, const Culture& culture) {
    NumberArg n;
    // Widening to double is exact; the Float kind tells ToShortest to choose float digits, so 0.1f
    // prints as "0.1".
    n.kind = NumberArg::Kind::Float;
    n.d = v;
    return format_detail::FormatNumberArg(n, format, culture);
}

std::string FormatNumber(std::int64_t v, std::string_view format, const Culture& culture) {
    NumberArg n;
    n.kind = NumberArg::Kind::Int;
    n.i = v;
    return format_detail::FormatNumberArg(n, format, culture);
}

std::string FormatNumber(std::uint64_t v, std::string_view format, const Culture& culture) {
    NumberArg n;
    n.kind = NumberArg::Kind::UInt;
    n.u = v;
    return format_detail::FormatNumberArg(n, format, culture);
}

}  // namespace boleia

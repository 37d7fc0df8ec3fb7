// Private to src/platform/format: a number turned into exact decimal digits, either with a
// fixed count of decimals or as significant digits with a decimal exponent.
#pragma once

#include <string>
#include <string_view>

#include "platform/format/culture.h"
#include "platform/format/number_text.h"

namespace boleia::format_detail {

// value = intDigits "." fracDigits; intDigits has no leading zeros ("" for a zero integer part).
struct FixedDigits {
    bool negative = false;
    std::string intDigits;
    std::string fracDigits;
    bool IsZero() const;
};

// value = 0.digits x 10^scale; digits has no trailing zeros ("" for zero).
struct SignificantDigits {
    bool negative = false;
    std::string digits;
    int scale = 0;
};

bool IsFinite(const NumberArg& n);
std::string NonFiniteText(const NumberArg& n, const Culture& culture);  // "NaN", "∞", "-∞"

// Rounded to `decimals` decimals, ties to even (printf "%.*f" on the exact binary value).
FixedDigits ToFixed(const NumberArg& n, int decimals);
// The shortest digits that read back to the same value (float digits for a float).
SignificantDigits ToShortest(const NumberArg& n);
// Rounded to `precision` significant digits, ties to even.
SignificantDigits ToSignificant(const NumberArg& n, int precision);

// "1234567" -> "1,234,567" with the culture's separator; "" -> "0".
std::string GroupDigits(std::string_view intDigits, const Culture& culture, bool grouped);

// The custom pattern formatter ("0.00", "#,0", "pos;neg;zero").
std::string FormatCustom(const NumberArg& n, std::string_view pattern, const Culture& culture);

}  // namespace boleia::format_detail

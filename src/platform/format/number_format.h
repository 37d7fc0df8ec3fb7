// Number formatting with standard ("N2") and custom ("#,0.00") format strings, in a culture.
//
// Standard formats (letter + optional precision 0..99, either case):
//   "N2"  grouped, fixed decimals (2 when no precision)     1234.5 -> "1,234.50" / "1.234,50"
//   "F1"  fixed decimals, no grouping (2 when no precision)   12.345 -> "12.3"
//   "C"   currency, grouped, culture layout and decimals     1234.56 -> "$1,234.56" / "R$ 1.234,56"
//   "D4"  integers only, at least that many digits            5 -> "0005"
//   "G"   general: shortest text that reads back to the same value ("R" and "" alike);
//         "G5" rounds to 5 significant digits. Large or tiny values use "1E+15" notation.
// Custom patterns: '0' digit or zero, '#' digit if any, '.' decimal point, ',' between digit
// placeholders groups thousands, '%' percent, "pos;neg;zero" sections, quoted text and
// backslash escapes; every other character is copied. ("0", "0.0", "#,0", "00", "0.## km")
// A comma right before the point (thousands scaling) is not supported and is ignored.
//
// Rounding is exact: the value's binary value is rounded to the requested decimals, ties going
// to the even digit, as printf("%.*f") does (1.005 -> "1.00", 0.125 -> "0.12", 2.5 F0 -> "2").
// A float is formatted from its float value (1234.56f N0 -> "1,235"). A result that rounds to
// zero never shows a minus sign. NaN and infinities print "NaN", "\u221E" and "-\u221E".
// An unknown format ("Z", "D" on a fractional value, precision above 99) is logged once as an
// error and the value is written in its general form.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/format/culture.h"

namespace boleia {

std::string FormatNumber(double v, std::string_view format,
                         const Culture& culture = CurrentCulture());
std::string FormatNumber(float v, std::string_view format,
                         const Culture& culture = CurrentCulture());
std::string FormatNumber(std::int64_t v, std::string_view format,
                         const Culture& culture = CurrentCulture());
std::string FormatNumber(std::uint64_t v, std::string_view format,
                         const Culture& culture = CurrentCulture());

// Any other integer type (int, short, unsigned, long long ...) goes through the 64-bit forms.
template <std::integral T>
requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, std::int64_t> &&
         !std::same_as<T, std::uint64_t>) std::string
    FormatNumber(T v, std::string_view format, const Culture& culture = CurrentCulture()) {
    if constexpr (std::is_signed_v<T>) {
        return FormatNumber(static_cast<std::int64_t>(v), format, culture);
    } else {
        return FormatNumber(static_cast<std::uint64_t>(v), format, culture);
    }
}

}  // namespace boleia

// Exact decimal digits of ints, floats and doubles, by printf and to_chars.
#include "platform/format/decimal_digits.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace boleia::format_detail {
namespace {

// A string of zeros becomes "", which is how both digit structs write a zero integer part.
std::string StripLeadingZeros(std::string s) {
    const size_t first = s.find_first_not_of('0');
    return first == std::string::npos ? std::string() : s.substr(first);
}

std::uint64_t Magnitude(const NumberArg& n) {
    if (n.kind == NumberArg::Kind::UInt) return n.u;
    // Negating in unsigned arithmetic keeps INT64_MIN exact.
    return n.i < 0 ? std::uint64_t(0) - std::uint64_t(n.i) : std::uint64_t(n.i);
}

bool IsNegative(const NumberArg& n) {
    switch (n.kind) {
        case NumberArg::Kind::Int:
            return n.i < 0;
        case NumberArg::Kind::UInt:
            return false;
        default:
            // signbit also reports -0.0 as negative, and a value such as -0.001 keeps its sign
            // after rounding to zero, so whoever writes the text must check for zero before adding
            // a minus.
            return std::signbit(n.d);
    }
}

std::string IntegerDigits(std::uint64_t v) {
    // The largest 64-bit value has 20 digits, so to_chars cannot run out of room and ec needs no
    // check.
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    return std::string(buf, end);
}

// Splits "d.ddde+XX" (printf %e or to_chars scientific) into digits and scale.
SignificantDigits FromScientific(std::string_view text, bool negative) {
    SignificantDigits out;
    out.negative = negative;
    const size_t e = text.find_first_of("eE");
    for (char ch : text.substr(0, e)) {
        // Keeping only the digits drops the decimal point, whatever character printf used for it.
        if (ch >= '0' && ch <= '9') out.digits += ch;
    }
    const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    // The mantissa has one digit before the point, while SignificantDigits puts the point before
    // all digits, hence the extra one: "1.2345e+03" becomes digits "12345" with scale 4.
    out.scale = exponent + 1;
    while (!out.digits.empty() && out.digits.back() == '0') out.digits.pop_back();
    if (out.digits.empty()) out.scale = 0;
    return out;
}

}  // namespace

bool FixedDigits::IsZero() const {
    return intDigits.find_first_not_of('0') == std::string::npos &&
           fracDigits.find_first_not_of('0') == std::string::npos;
}

bool IsFinite(const NumberArg& n) {
    return n.kind == NumberArg::Kind::Int || n.kind == NumberArg::Kind::UInt || std::isfinite(n.d);
}

std::string NonFiniteText(const NumberArg& n, const Culture& culture) {
    // Only valid once IsFinite has returned false: for the integer kinds d is not the value, and
    // the result would be an infinity.
    if (std::isnan(n.d)) return "NaN";
    return n.d < 0 ? culture.negativeSign + "\u221E" : std::string("\u221E");
}

FixedDigits ToFixed(const NumberArg& n, int decimals) {
    FixedDigits out;
    out.negative = IsNegative(n);
    if (n.kind == NumberArg::Kind::Int || n.kind == NumberArg::Kind::UInt) {
        // Integers never pass through a double, so values above 2^53 keep every digit. The
        // decimals are plain zeros, and their count must not be negative.
        out.intDigits = StripLeadingZeros(IntegerDigits(Magnitude(n)));
        out.fracDigits.assign(size_t(decimals), '0');
        return out;
    }
    // glibc prints the exact binary value rounded to the precision (ties to even).
    const double a = std::fabs(n.d);
    // The first call only measures: a large double can have over 300 integer digits, so no small
    // fixed buffer would do. The vector adds one byte for the terminator.
    const int size = std::snprintf(nullptr, 0, "%.*f", decimals, a);
    if (size < 1) {  // "%f" always writes a digit; this only tells the compiler so
        out.intDigits.assign(1, '0');
        return out;
    }
    std::vector<char> printed(size_t(size) + 1);
    std::snprintf(printed.data(), printed.size(), "%.*f", decimals, a);
    const std::string text(printed.data(), size_t(size));
    const size_t point = text.find('.');
    // Printf writes 0.25 as "0.25", and the leading "0" is stripped to "" to keep the FixedDigits
    // rule.
    out.intDigits = StripLeadingZeros(text.substr(0, point));
    if (point != std::string::npos) out.fracDigits = text.substr(point + 1);
    return out;
}

SignificantDigits ToShortest(const NumberArg& n) {
    if (n.kind == NumberArg::Kind::Int || n.kind == NumberArg::Kind::UInt) {
        SignificantDigits out;
        out.negative = IsNegative(n);
        out.digits = StripLeadingZeros(IntegerDigits(Magnitude(n)));
        // The scale must be taken before the trailing zeros go: 1200 has scale 4 and digits "12".
        out.scale = int(out.digits.size());
        while (!out.digits.empty() && out.digits.back() == '0') out.digits.pop_back();
        return out;
    }
    char buf[64];
    std::to_chars_result r;
    if (n.kind == NumberArg::Kind::Float) {
        // The cast back to float makes to_chars look for the shortest float text: 0.1f gives
        // "1e-01", where the same value as a double would need many more digits.
        r = std::to_chars(buf, buf + sizeof buf, std::fabs(float(n.d)),
                          std::chars_format::scientific);
    } else {
        r = std::to_chars(buf, buf + sizeof buf, std::fabs(n.d), std::chars_format::scientific);
    }
    return FromScientific(std::string_view(buf, size_t(r.ptr - buf)), IsNegative(n));
}

SignificantDigits ToSignificant(const NumberArg& n, int precision) {
    if (n.kind == NumberArg::Kind::Int || n.kind == NumberArg::Kind::UInt) {
        // Exact integer digits: round the digit string itself, ties to even.
        SignificantDigits out = ToShortest(n);
        // Precision must be at least 1, because kept.back() below needs a digit; General calls
        // this only for a positive precision.
        if (int(out.digits.size()) <= precision) return out;
        std::string kept = out.digits.substr(0, size_t(precision));
        const std::string_view rest = std::string_view(out.digits).substr(size_t(precision));
        // Trailing zeros are already gone, so any digit after a leading 5 means more than half.
        // With three digits, 12351 goes up to 124, while 1235 is a tie and goes up only because 3
        // is odd.
        const bool above = rest[0] > '5' || (rest[0] == '5' && rest.size() > 1);
        const bool tie = rest[0] == '5' && rest.size() == 1;
        if (above || (tie && (kept.back() - '0') % 2 == 1)) {
            // The carry runs left over the nines. For 9996 at three digits "999" turns into "000",
            // a 1 goes in front and the scale rises from 4 to 5, giving 10000.
            int i = precision - 1;
            while (i >= 0 && kept[size_t(i)] == '9') kept[size_t(i--)] = '0';
            if (i < 0) {
                kept.insert(kept.begin(), '1');
                ++out.scale;
            } else {
                ++kept[size_t(i)];
            }
        }
        while (!kept.empty() && kept.back() == '0') kept.pop_back();
        out.digits = kept;
        return out;
    }
    // General passes at most 99 digits here, so the mantissa, point and exponent fit with room to
    // spare.
    char buf[160];
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(n.d));
    return FromScientific(buf, IsNegative(n));
}

std::string GroupDigits(std::string_view intDigits, const Culture& culture, bool grouped) {
    if (intDigits.empty()) return "0";
    // The test on the group size also keeps the modulo below from dividing by zero.
    if (!grouped || culture.groupSize <= 0) return std::string(intDigits);
    std::string out;
    const size_t size = intDigits.size();
    const size_t group = size_t(culture.groupSize);
    for (size_t i = 0; i < size; ++i) {
        out += intDigits[i];
        const size_t right = size - 1 - i;  // digits still to come
        // Counting from the right places the marks: in "1234567" they follow the 1 and the 4, with
        // 6 and 3 digits still to come. The last digit never gets one.
        if (right > 0 && right % group == 0) out += culture.groupSeparator;
    }
    return out;
}

}  // namespace boleia::format_detail

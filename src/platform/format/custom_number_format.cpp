// Custom number patterns ("0.00", "#,0", "00", "0.0 'km'", "pos;neg;zero") laid out digit by
// digit, by the rules number_format.h lists.
#include <algorithm>
#include <vector>

#include "platform/format/decimal_digits.h"

namespace boleia::format_detail {
namespace {

// Lays a number out by a custom pattern of up to three sections. FormatCustom picks a section by
// sign, Analyse counts its placeholders into a Layout, Prepare rounds and pads the digits to fit,
// and Render walks the section again to place them. Analyse and Render must treat escapes, quotes
// and placeholders alike, or digits land in the wrong position. The zero section can only be
// chosen after rounding, so it needs a second Analyse and Prepare.
constexpr int kMaxPercents = 3;

bool IsQuote(char ch) {
    return ch == '\'' || ch == '"';
}

// Index just past a quoted run that opens at `open`, or the end if it never closes.
size_t SkipQuoted(std::string_view s, size_t open) {
    // Only the same quote character closes a run, so a double quote inside single quotes is plain
    // text.
    const size_t close = s.find(s[open], open + 1);
    return close == std::string_view::npos ? s.size() : close + 1;
}

// The sections are views into the pattern and there is always at least one, even for an empty
// pattern. After two splits a further ';' stays in the third section: "a;b;c;d" gives "a", "b" and
// "c;d".
std::vector<std::string_view> SplitSections(std::string_view pattern) {
    std::vector<std::string_view> sections;
    size_t start = 0;
    for (size_t i = 0; i < pattern.size();) {
        const char ch = pattern[i];
        if (ch == '\\') {
            i += 2;
        } else if (IsQuote(ch)) {
            i = SkipQuoted(pattern, i);
        } else if (ch == ';' && sections.size() < 2) {
            sections.push_back(pattern.substr(start, i - start));
            start = ++i;
        } else {
            ++i;
        }
    }
    sections.push_back(pattern.substr(std::min(start, pattern.size())));
    return sections;
}

// For "#,##0.0#" this holds 4 integer placeholders with a minimum of 1, 2 decimal placeholders
// with a minimum of 1, and grouped set.
struct Layout {
    int intPlaceholders = 0;
    int minIntDigits = 0;
    int fracPlaceholders = 0;
    int minFracDigits = 0;
    bool grouped = false;
    int percents = 0;
};

Layout Analyse(std::string_view section) {
    Layout l;
    bool seenPoint = false;
    bool commaAfterDigit = false;
    int firstZero = -1;
    for (size_t i = 0; i < section.size(); ++i) {
        const char ch = section[i];
        if (ch == '\\') {
            ++i;
        } else if (IsQuote(ch)) {
            // One less than the position after the quote, because the loop's own increment adds it
            // back.
            i = SkipQuoted(section, i) - 1;
        } else if (ch == '0' || ch == '#') {
            if (seenPoint) {
                ++l.fracPlaceholders;
                // The last '0' sets the minimum, so "0.#0" always shows two decimals.
                if (ch == '0') l.minFracDigits = l.fracPlaceholders;
            } else {
                // A comma only groups when digit placeholders stand on both sides of it.
                if (commaAfterDigit) l.grouped = true;
                if (ch == '0' && firstZero < 0) firstZero = l.intPlaceholders;
                ++l.intPlaceholders;
            }
        } else if (ch == '.') {
            seenPoint = true;
        } else if (ch == ',') {
            if (!seenPoint && l.intPlaceholders > 0) commaAfterDigit = true;
        } else if (ch == '%') {
            ++l.percents;
        }
    }
    // Every placeholder from the first '0' to the point is required, so "#0#" needs two digits.
    l.minIntDigits = firstZero < 0 ? 0 : l.intPlaceholders - firstZero;
    // The cap limits the scaling only; Render still writes each '%' of the pattern.
    l.percents = std::min(l.percents, kMaxPercents);
    return l;
}

// The value rounded for this section, scaled for '%', with optional decimals trimmed.
FixedDigits Prepare(const NumberArg& n, const Layout& l) {
    // Each '%' moves the point two places. Asking ToFixed for those extra decimals means rounding
    // happens once, at the final precision: 0.1234 with "0.0%" is rounded to 0.123 and then split
    // as 12 and 3.
    const int shift = 2 * l.percents;
    FixedDigits f = ToFixed(n, l.fracPlaceholders + shift);
    if (shift > 0) {
        const std::string all = f.intDigits + f.fracDigits;
        const size_t whole = f.intDigits.size() + size_t(shift);
        f.intDigits = all.substr(0, whole);
        f.fracDigits = all.substr(whole);
        // Moving the point can leave zeros in front; they are stripped here, and the padding below
        // restores only the required ones.
        const size_t first = f.intDigits.find_first_not_of('0');
        f.intDigits = first == std::string::npos ? "" : f.intDigits.substr(first);
    }
    while (int(f.fracDigits.size()) > l.minFracDigits && f.fracDigits.back() == '0') {
        f.fracDigits.pop_back();
    }
    if (int(f.intDigits.size()) < l.minIntDigits) {
        f.intDigits.insert(0, size_t(l.minIntDigits) - f.intDigits.size(), '0');
    }
    return f;
}

std::string Render(std::string_view section, const Layout& l, const FixedDigits& f, bool sign,
                   const Culture& culture) {
    const std::string& digits = f.intDigits;
    const size_t placeholders = size_t(l.intPlaceholders);
    const size_t group = culture.groupSize > 0 ? size_t(culture.groupSize) : 0;
    std::string out = sign ? culture.negativeSign : "";

    auto emitInt = [&](size_t k) {
        out += digits[k];
        const size_t right = digits.size() - 1 - k;
        // Separators are counted from the right: in 1234567 they follow the 1, with 6 digits to
        // its right, and the 4, with 3.
        if (l.grouped && group > 0 && right > 0 && right % group == 0) {
            out += culture.groupSeparator;
        }
    };
    // Digits beyond the placeholders all come out at the first placeholder.
    auto emitLeading = [&](size_t upTo) {
        // Adding upTo to k avoids an unsigned underflow when there are fewer digits than
        // placeholders.
        for (size_t k = 0; k + upTo < digits.size(); ++k) emitInt(k);
    };

    size_t intIndex = 0;
    size_t fracIndex = 0;
    bool seenPoint = false;
    for (size_t i = 0; i < section.size(); ++i) {
        const char ch = section[i];
        if (ch == '\\') {
            if (i + 1 < section.size()) out += section[++i];
        } else if (IsQuote(ch)) {
            const size_t close = section.find(ch, i + 1);
            if (close == std::string_view::npos) {
                out += section.substr(i + 1);
                break;
            }
            out += section.substr(i + 1, close - i - 1);
            i = close;
        } else if ((ch == '0' || ch == '#') && !seenPoint) {
            if (intIndex == 0) emitLeading(placeholders);
            // Placeholders line up with the digits from the right. With "0" and 1234, the first
            // placeholder writes 123 as leading digits and then its own 4; with "###" and 7, the
            // first two write nothing.
            const size_t right = placeholders - 1 - intIndex;
            if (right < digits.size()) emitInt(digits.size() - 1 - right);
            ++intIndex;
        } else if (ch == '0' || ch == '#') {
            if (fracIndex < f.fracDigits.size()) out += f.fracDigits[fracIndex];
            ++fracIndex;
        } else if (ch == '.') {
            if (seenPoint) continue;
            seenPoint = true;
            // Without integer placeholders the integer digits have no other place to come out, so
            // ".00" writes 12.5 as "12.50".
            if (placeholders == 0) emitLeading(0);
            // Once all optional decimals are trimmed the separator goes too, so "0.##" writes 3 as
            // "3".
            if (!f.fracDigits.empty()) out += culture.decimalSeparator;
        } else if (ch == '%') {
            out += '%';
        } else if (ch != ',') {
            out += ch;
        }
    }
    return out;
}

}  // namespace

std::string FormatCustom(const NumberArg& n, std::string_view pattern, const Culture& culture) {
    const std::vector<std::string_view> sections = SplitSections(pattern);
    const bool negative = n.kind == NumberArg::Kind::Int    ? n.i < 0
                          : n.kind == NumberArg::Kind::UInt ? false
                                                            : n.d < 0;  // -0.0 is not negative

    size_t index = 0;
    bool sign = negative;
    // An empty negative section falls back to the first section with the culture's sign in front.
    if (negative && sections.size() >= 2 && !sections[1].empty()) {
        index = 1;  // the negative section carries its own sign, if any
        sign = false;
    }
    Layout layout = Analyse(sections[index]);
    FixedDigits f = Prepare(n, layout);
    // Tested on the rounded digits, so -0.001 with "0.00" is written without a sign.
    if (f.IsZero()) {
        sign = false;
        if (sections.size() >= 3 && !sections[2].empty()) {
            index = 2;
            layout = Analyse(sections[2]);
            f = Prepare(n, layout);
        }
    }
    return Render(sections[index], layout, f, sign, culture);
}

}  // namespace boleia::format_detail

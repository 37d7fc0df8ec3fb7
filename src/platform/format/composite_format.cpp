// Composite formatting: walks "{index,width:format}" items and formats each argument.
#include "platform/format/composite_format.h"

#include <cctype>

#include "platform/format/number_text.h"

namespace boleia {
namespace {

// Expands a pattern in one pass from left to right: plain bytes are copied, doubled braces become
// one, and an item is parsed, formatted, padded and appended. The parsing helpers share one cursor
// by reference, and FormatArgs resumes at the end position that ParseItem stores. A bad item does
// not stop the pass; it is reported and copied raw.
constexpr int kMaxWidth = 1000;
// Six digits cap an index at 999999, so building it up digit by digit cannot overflow.
constexpr size_t kMaxIndexDigits = 6;

using format_detail::NumberArg;

std::string FormatOne(const FormatArg& arg, std::string_view format, const Culture& culture) {
    NumberArg n;
    switch (arg.kind()) {
        case FormatArg::Kind::Text:
        case FormatArg::Kind::Char:
            return std::string(arg.AsText());
        case FormatArg::Kind::Bool:
            // FormatArg keeps a bool in its integer field, hence AsInt.
            return arg.AsInt() ? "True" : "False";
        case FormatArg::Kind::Int:
            n.kind = NumberArg::Kind::Int;
            n.i = arg.AsInt();
            break;
        case FormatArg::Kind::UInt:
            n.kind = NumberArg::Kind::UInt;
            n.u = arg.AsUInt();
            break;
        case FormatArg::Kind::Float:
            // Float stays a kind of its own although the value is widened to double, so the
            // formatter can still tell 0.1f from a double.
            n.kind = NumberArg::Kind::Float;
            n.d = arg.AsDouble();
            break;
        case FormatArg::Kind::Double:
            n.kind = NumberArg::Kind::Double;
            n.d = arg.AsDouble();
            break;
    }
    return format_detail::FormatNumberArg(n, format, culture);
}

size_t CodePoints(std::string_view s) {
    size_t count = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so the three bytes of a
    // euro sign count as one.
    for (unsigned char ch : s) count += (ch & 0xC0) != 0x80;
    return count;
}

struct Item {
    size_t index = 0;
    int width = 0;
    std::string_view format;
    size_t end = 0;  // just past the closing brace
};

void SkipBlanks(std::string_view p, size_t& j) {
    while (j < p.size() && p[j] == ' ') ++j;
}

bool ReadNumber(std::string_view p, size_t& j, size_t maxDigits, size_t& value) {
    const size_t start = j;
    value = 0;
    while (j < p.size() && std::isdigit(static_cast<unsigned char>(p[j])) &&
           j - start < maxDigits) {
        value = value * 10 + size_t(p[j++] - '0');
    }
    // A digit left over after maxDigits makes the read fail instead of cutting the number short:
    // with a limit of 6, "1234567" is refused. No digits at all also fails.
    return j > start && (j >= p.size() || !std::isdigit(static_cast<unsigned char>(p[j])));
}

// Parses the item that opens at `open`; false when it is malformed.
bool ParseItem(std::string_view p, size_t open, Item& item) {
    size_t j = open + 1;
    SkipBlanks(p, j);
    if (!ReadNumber(p, j, kMaxIndexDigits, item.index)) return false;
    SkipBlanks(p, j);
    if (j < p.size() && p[j] == ',') {
        ++j;
        SkipBlanks(p, j);
        const bool left = j < p.size() && p[j] == '-';
        if (left) ++j;
        size_t width = 0;
        // Four digits are needed to write 1000 itself; 1001 to 9999 are then refused by the range
        // check.
        if (!ReadNumber(p, j, 4, width) || width > size_t(kMaxWidth)) return false;
        item.width = left ? -int(width) : int(width);
        SkipBlanks(p, j);
    }
    if (j < p.size() && p[j] == ':') {
        // The format ends at the next brace of either kind, so it cannot contain one; stopping at
        // '{' makes the whole item malformed.
        const size_t formatStart = ++j;
        while (j < p.size() && p[j] != '}' && p[j] != '{') ++j;
        item.format = p.substr(formatStart, j - formatStart);
    }
    if (j >= p.size() || p[j] != '}') return false;
    item.end = j + 1;
    return true;
}

}  // namespace

std::string FormatArgs(const Culture& culture, std::string_view pattern,
                       std::span<const FormatArg> args) {
    std::string out;
    out.reserve(pattern.size() + 16);
    size_t i = 0;
    while (i < pattern.size()) {
        const char ch = pattern[i];
        const bool doubled = i + 1 < pattern.size() && pattern[i + 1] == ch;
        // Pairs are taken before items, so "{{{0}}}" with the argument 5 gives "{5}".
        if ((ch == '{' || ch == '}') && doubled) {
            out += ch;
            i += 2;
            continue;
        }
        if (ch == '}') {
            format_detail::ReportFormatErrorOnce("Format: a lone '}' in \"" + std::string(pattern) +
                                                 "\"; write \"}}\" for a brace.");
            out += ch;
            ++i;
            continue;
        }
        if (ch != '{') {
            out += ch;
            ++i;
            continue;
        }
        Item item;
        if (!ParseItem(pattern, i, item) || item.index >= args.size()) {
            // The raw copy runs through the next '}', or to the end of the pattern if there is
            // none. Scanning goes on after it, so in "{x} {0}" the second item is still formatted.
            const size_t close = pattern.find('}', i);
            const size_t end = close == std::string_view::npos ? pattern.size() : close + 1;
            format_detail::ReportFormatErrorOnce(
                "Format: the item \"" + std::string(pattern.substr(i, end - i)) + "\" in \"" +
                std::string(pattern) + "\" is malformed or has no argument (" +
                std::to_string(args.size()) + " given); it is written as it stands.");
            out += pattern.substr(i, end - i);
            i = end;
            continue;
        }
        std::string text = FormatOne(args[item.index], item.format, culture);
        const size_t width = size_t(item.width < 0 ? -item.width : item.width);
        const size_t length = CodePoints(text);
        // Width is a minimum and longer text is never cut. For "12.3", width 5 puts one blank in
        // front and width -5 puts it behind.
        if (length < width) {
            const std::string pad(width - length, ' ');
            text = item.width < 0 ? text + pad : pad + text;
        }
        out += text;
        i = item.end;
    }
    return out;
}

}  // namespace boleia

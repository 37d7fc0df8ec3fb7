// Name checks: a small UTF-8 decoder and the characters a name may not carry.
#include "services/names.h"

#include <cstdint>
#include <cstdio>

namespace boleia::services {

namespace {

// Decodes the code point at text[*i] and moves *i past it; false on malformed UTF-8
// (stray continuation bytes, overlong forms, surrogates, values past U+10FFFF).
bool NextCodePoint(std::string_view text, size_t* i, uint32_t* out) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t b0 = byte(*i);
    size_t length = 0;
    uint32_t cp = 0, minimum = 0;
    if (b0 < 0x80) {
        *out = b0;
        ++*i;
        return true;
    } else if ((b0 & 0xE0) == 0xC0) {
        length = 2, cp = b0 & 0x1F, minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, cp = b0 & 0x0F, minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, cp = b0 & 0x07, minimum = 0x10000;
    } else {
        return false;
    }
    if (*i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
        const uint8_t b = byte(*i + k);
        if ((b & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    *i += length;
    *out = cp;
    return true;
}

bool IsControl(uint32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029;
}

bool IsBidiFormatting(uint32_t cp) {
    return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069);
}

std::string CodePointName(uint32_t cp) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cp));
    return text;
}

}  // namespace

std::string NameFault(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        if (!NextCodePoint(text, &i, &cp)) return "is not valid UTF-8";
        if (IsControl(cp)) return "may not contain control characters (" + CodePointName(cp) + ")";
        if (IsBidiFormatting(cp))
            return "may not contain bidirectional-formatting characters (" + CodePointName(cp) +
                   ")";
    }
    return "";
}

}  // namespace boleia::services

// UTF-8 decoding with replacement of broken sequences, encoding and validation.
#include "platform/format/utf8.h"

namespace boleia {

char32_t Utf8Next(std::string_view text, size_t* pos) {
    const size_t n = text.size();
    size_t i = *pos;
    if (i >= n) return 0;
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        *pos = i + 1;
        return lead;
    }

    // Length and the allowed range of the second byte (which rules out overlong forms,
    // surrogates and code points past U+10FFFF), per the Unicode table of well-formed UTF-8.
    int length = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    char32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F;
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        *pos = i + 1;  // stray continuation byte or a lead byte that can never start a character
        return kReplacementChar;
    }

    ++i;
    for (int k = 1; k < length; ++k, ++i) {
        if (i >= n) {
            *pos = i;
            return kReplacementChar;  // truncated at the end of the text
        }
        const unsigned char c = byte(i);
        const bool ok = k == 1 ? (c >= lo && c <= hi) : (c >= 0x80 && c <= 0xBF);
        if (!ok) {
            *pos = i;  // the offending byte starts the next character
            return kReplacementChar;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    *pos = i;
    return cp;
}

std::u32string Utf8Decode(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) out.push_back(Utf8Next(text, &pos));
    return out;
}

void Utf8Append(std::string* out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementChar;
    if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool Utf8PopBack(std::string* text) {
    if (text->empty()) return false;
    // Decode forward so the cut lands exactly where the decoder's last character began, even
    // when the text holds broken sequences.
    size_t pos = 0, lastStart = 0;
    while (pos < text->size()) {
        lastStart = pos;
        Utf8Next(*text, &pos);
    }
    text->resize(lastStart);
    return true;
}

std::string ValidUtf8(std::string_view text, bool* changed) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) Utf8Append(&out, Utf8Next(text, &pos));
    // A well-formed sequence encodes back to the same bytes, so any difference is a repair.
    if (changed) *changed = out != text;
    return out;
}

}  // namespace boleia

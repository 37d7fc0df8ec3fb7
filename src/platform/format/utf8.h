// UTF-8 for the whole engine: decoding and encoding for text drawing and text input, and the
// check that keeps stored texts well-formed. Invalid input never fails: each broken sequence
// becomes one U+FFFD, and nothing is read past the end of the string.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace boleia {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the code point starting at text[*pos] and advances *pos past it (by at least one
// byte while *pos < size). Overlong forms, surrogates, values above U+10FFFF and truncated
// sequences give U+FFFD, consuming the longest valid-looking prefix (the "maximal subpart"
// rule), so a broken byte never swallows the character after it. At the end returns 0.
char32_t Utf8Next(std::string_view text, size_t* pos);

std::u32string Utf8Decode(std::string_view text);

// Appends code point cp as UTF-8; surrogates and values above U+10FFFF append U+FFFD.
void Utf8Append(std::string* out, char32_t cp);

// Removes the last code point (what a backspace does in a text field); false if empty.
bool Utf8PopBack(std::string* text);

// `text` with each broken sequence replaced by one U+FFFD, by the same rule as Utf8Next;
// *changed (when given) tells whether anything was replaced.
std::string ValidUtf8(std::string_view text, bool* changed);

}  // namespace boleia

// Rich text: splits "<color=#ff0000>R$ 10</color>" into coloured runs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace boleia {

struct TextRun {
    std::string text;
    Color color;
    bool bold = false;
};

// Tags: <color=#hex or name>…</color> and <b>…</b>, nestable. An unknown tag, a colour that
// does not parse or a closing tag with nothing open is kept as literal text.
std::vector<TextRun> ParseRichText(std::string_view text, Color base, bool baseBold);
std::string StripRichText(std::string_view text);
bool ParseColor(std::string_view text, Color* out);  // "#RGB", "#RRGGBB", "#RRGGBBAA", names

}  // namespace boleia

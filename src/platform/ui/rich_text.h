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

// Unknown or malformed tags are kept as literal text, like the original's rich text.
std::vector<TextRun> ParseRichText(std::string_view text, Color base, bool baseBold);
std::string StripRichText(std::string_view text);
bool ParseColor(std::string_view text, Color* out);  // "#RGB", "#RRGGBB", "#RRGGBBAA", names

}  // namespace boleia

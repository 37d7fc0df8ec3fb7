// Rich text: a small tag parser for colour and bold runs.
#include "platform/ui/rich_text.h"

#include <cctype>

namespace boleia {

namespace {
// Gives 0 to 15 for a hex digit of either case, or -1, which ParseColor uses to reject the string.
// 'F' is lowered to 'f' and gives 15.
int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = char(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

bool ParseColor(std::string_view text, Color* out) {
    struct Named {
        const char* name;
        Color color;
    };
    static const Named kNamed[] = {
        {"white", {1, 1, 1, 1}},
        {"black", {0, 0, 0, 1}},
        {"red", {1, 0, 0, 1}},
        {"green", {0, 0.5f, 0, 1}},
        {"lime", {0, 1, 0, 1}},
        {"blue", {0, 0, 1, 1}},
        {"yellow", {1, 0.92f, 0.016f, 1}},
        {"orange", {1, 0.65f, 0, 1}},
        {"grey", {0.5f, 0.5f, 0.5f, 1}},
        {"gray", {0.5f, 0.5f, 0.5f, 1}},
        {"cyan", {0, 1, 1, 1}},
        {"magenta", {1, 0, 1, 1}},
    };
    // Quotes come off as a pair; the size test keeps a lone quote, which is both front and back,
    // from counting as one.
    if (!text.empty() && text.front() == '"' && text.back() == '"' && text.size() >= 2)
        text = text.substr(1, text.size() - 2);
    if (text.empty()) return false;
    if (text[0] != '#') {
        for (const Named& n : kNamed)
            if (text == n.name) {
                *out = n.color;
                return true;
            }
        return false;
    }
    std::string_view hex = text.substr(1);
    // Checking the digits first means byte and nibble below cannot meet the -1 of Hex, and *out
    // stays untouched on failure.
    for (char c : hex)
        if (Hex(c) < 0) return false;
    auto byte = [&](size_t i) { return float(Hex(hex[i]) * 16 + Hex(hex[i + 1])) / 255.f; };
    // Times 17 repeats the digit, so 8 becomes 0x88 = 136 and "#f80" equals "#ff8800".
    auto nibble = [&](size_t i) { return float(Hex(hex[i]) * 17) / 255.f; };
    if (hex.size() == 3)
        *out = {nibble(0), nibble(1), nibble(2), 1};
    else if (hex.size() == 6)
        *out = {byte(0), byte(2), byte(4), 1};
    else if (hex.size() == 8)
        *out = {byte(0), byte(2), byte(4), byte(6)};
    else
        return false;
    return true;
}

std::vector<TextRun> ParseRichText(std::string_view text, Color base, bool baseBold) {
    std::vector<TextRun> runs;
    // The base colour sits at the bottom and "/color" pops only above it, so back() is valid
    // throughout.
    std::vector<Color> colors{base};
    // A count rather than a flag: after two opening b tags, one closing tag leaves the text bold.
    int boldDepth = 0;
    std::string current;
    // Closes the run collected so far under the current style, so it has to come before a change
    // to colors or boldDepth.
    auto flush = [&] {
        if (current.empty()) return;
        runs.push_back({current, colors.back(), baseBold || boldDepth > 0});
        current.clear();
    };
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            size_t close = text.find('>', i);
            if (close != std::string_view::npos) {
                std::string_view tag = text.substr(i + 1, close - i - 1);
                Color c;
                bool handled = true;
                if (tag.substr(0, 6) == "color=" && ParseColor(tag.substr(6), &c)) {
                    flush();
                    colors.push_back(c);
                } else if (tag == "/color" && colors.size() > 1) {
                    flush();
                    colors.pop_back();
                } else if (tag == "b") {
                    flush();
                    ++boldDepth;
                } else if (tag == "/b" && boldDepth > 0) {
                    flush();
                    --boldDepth;
                } else {
                    handled = false;
                }
                if (handled) {
                    i = close + 1;
                    continue;
                }
            }
        }
        // Literal text moves on by one byte, so after a stray '<' the scan can still find a real
        // tag that starts before the next '>'.
        current += text[i++];
    }
    flush();
    return runs;
}

std::string StripRichText(std::string_view text) {
    std::string out;
    for (const TextRun& run : ParseRichText(text, Color::White(), false)) out += run.text;
    return out;
}

}  // namespace boleia

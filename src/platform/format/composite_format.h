// Composite formatting, numbered items in a text: Format("{0:F1} km", 12.345f) -> "12.3 km".
//
// Items are "{index}", "{index:format}" and "{index,width:format}" (width pads with blanks, a
// negative width pads on the right); "{{" and "}}" write braces. Any number of arguments of
// types int (any width), float, double, bool, char, std::string, std::string_view and
// const char*. Formats are those of FormatNumber; strings, bools and chars ignore them.
// "{0}" of a float or double is the shortest text that reads back to the same value
// ("1.5", "20000", "0.1" for 0.1f). A bad item (index without argument, unclosed brace) is
// logged once as an error and copied to the output as it stands.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/format/culture.h"

namespace boleia {

// One argument of a composite format, referring to (not copying) the caller's text.
class FormatArg {
public:
    enum class Kind { Int, UInt, Float, Double, Bool, Char, Text };

    FormatArg(std::string_view text) : kind_(Kind::Text), text_(text) {}
    FormatArg(const std::string& text) : kind_(Kind::Text), text_(text) {}
    FormatArg(const char* text) : kind_(Kind::Text), text_(text ? text : "") {}
    FormatArg(bool v) : kind_(Kind::Bool), i_(v) {}
    FormatArg(char v) : kind_(Kind::Char), char_(v) {}
    FormatArg(float v) : kind_(Kind::Float), d_(v) {}
    FormatArg(double v) : kind_(Kind::Double), d_(v) {}
    FormatArg(long double v) : kind_(Kind::Double), d_(double(v)) {}
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) FormatArg(T v) {
        if constexpr (std::is_signed_v<T>) {
            kind_ = Kind::Int;
            i_ = v;
        } else {
            kind_ = Kind::UInt;
            u_ = v;
        }
    }

    Kind kind() const { return kind_; }
    std::int64_t AsInt() const { return i_; }
    std::uint64_t AsUInt() const { return u_; }
    double AsDouble() const { return d_; }  // the exact float value for Kind::Float
    std::string_view AsText() const {
        return kind_ == Kind::Char ? std::string_view(&char_, 1) : text_;
    }

private:
    Kind kind_ = Kind::Int;
    std::int64_t i_ = 0;
    std::uint64_t u_ = 0;
    double d_ = 0;
    std::string_view text_;
    char char_ = 0;
};

std::string FormatArgs(const Culture& culture, std::string_view pattern,
                       std::span<const FormatArg> args);

template <typename... Args>
std::string Format(const Culture& culture, std::string_view pattern, const Args&... args) {
    const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
    return FormatArgs(culture, pattern, list);
}

template <typename... Args>
std::string Format(std::string_view pattern, const Args&... args) {
    return Format(CurrentCulture(), pattern, args...);
}

}  // namespace boleia

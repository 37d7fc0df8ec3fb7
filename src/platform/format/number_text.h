// Private to src/platform/format: the one entry point that both FormatNumber and the composite
// Format use, so that an int, a float and a double keep their kind up to the text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/format/culture.h"

namespace boleia::format_detail {

struct NumberArg {
    enum class Kind { Int, UInt, Float, Double };
    Kind kind = Kind::Int;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double d = 0;  // also holds a float's value (exactly) when kind is Float
};

std::string FormatNumberArg(const NumberArg& n, std::string_view format, const Culture& culture);

// Logs an error about a bad format once per distinct text, so a per-frame label cannot flood.
void ReportFormatErrorOnce(std::string_view message);

}  // namespace boleia::format_detail

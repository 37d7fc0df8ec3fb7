// FieldValue printing for `dump` and the driver's expectations.
#include "platform/core/fields.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace boleia {

namespace detail {

// Turns text into field names and numbers, and refusals and values back into text. The assigner
// takes one name per call off the front of the list, the parsers judge the new text, and the
// reason recorded for a refusal is worded at the end. Names are cut at each comma, so a listed
// expression containing one would put names and values out of step.
std::string_view NextFieldName(std::string_view& rest) {
    size_t comma = rest.find(',');
    std::string_view name = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    while (!name.empty() && (name.front() == ' ' || name.front() == '\n')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\n')) name.remove_suffix(1);
    return name;
}

bool ParseWhole(std::string_view text, long long* out) {
    // from_chars accepts a leading minus but not a plus.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
    // The whole text must be consumed: "12a" stops after 12 and fails. A number too big for long
    // long fails here too, so it is reported as not whole rather than out of range.
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

bool ParseReal(std::string_view text, double* out) {
    // strtod needs a terminating null, which a string_view does not promise.
    const std::string copy(text);
    char* end = nullptr;
    *out = std::strtod(copy.c_str(), &end);
    // The finite check refuses "nan" and "inf", and also "1e999", which overflows to infinity.
    return !copy.empty() && end == copy.c_str() + copy.size() && std::isfinite(*out);
}

}  // namespace detail

bool FieldAssigner::Finish(const char* typeName, std::string* error) const {
    // On success the error string is left untouched.
    if (assigned_) return true;
    std::string message;
    // Without a matching name no refusal was recorded, so this case comes before the switch.
    if (!found_) {
        message.append("no field '").append(name_).append("' in ").append(typeName);
        *error = std::move(message);
        return false;
    }
    std::string shown;
    shown.append("'").append(text_).append("'");
    const char* kSettable = "; only numbers, bools, strings and enums can be set";
    message.append(typeName).append(".").append(name_).append(" ");
    switch (why_) {
        case Refusal::None:
        case Refusal::Other:
            message.append("cannot be set").append(kSettable);
            break;
        case Refusal::Getter:
            message.append("is computed by the behaviour; it cannot be set");
            break;
        case Refusal::Constant:
            message.append("is a constant; it cannot be set");
            break;
        case Refusal::NotBool:
            message.append("takes true or false, not ").append(shown);
            break;
        case Refusal::NotWhole:
            message.append("takes a whole number, not ").append(shown);
            break;
        case Refusal::NotEnum:
            message.append("takes a whole number (an enum, by number), not ").append(shown);
            break;
        case Refusal::OutOfRange:
            // An 8-bit unsigned field given 300 reads "takes a number from 0 to 255, not '300'".
            // The lower bound is signed and the upper unsigned, so the limits of 64-bit types fit
            // as well.
            message.append("takes a number from ")
                .append(std::to_string(min_))
                .append(" to ")
                .append(std::to_string(max_))
                .append(", not ")
                .append(shown);
            break;
        case Refusal::NotNumber:
            message.append("takes a number, not ").append(shown);
            break;
        case Refusal::Object:
            message.append("is an object reference").append(kSettable);
            break;
        case Refusal::List:
            message.append("is a list").append(kSettable);
            break;
        case Refusal::Record:
            message.append("is a record").append(kSettable);
            break;
    }
    *error = std::move(message);
    return false;
}

std::string FieldValue::ToString() const {
    switch (kind) {
        case Kind::Null:
            return "null";
        case Kind::Bool:
            return boolean ? "true" : "false";
        case Kind::Number: {
            char buf[64];
            if (number == 0) return "0";  // also -0
            // Whole numbers below 1e15 print in full: 1234567890 stays as it is, where %.9g would
            // give 1.23456789e+09. Fractions get nine significant digits, so a float 0.1 widened
            // to double prints as 0.100000001.
            if (std::floor(number) == number && std::abs(number) < 1e15)
                std::snprintf(buf, sizeof buf, "%.0f", number);
            else
                std::snprintf(buf, sizeof buf, "%.9g", number);
            return buf;
        }
        case Kind::String:
            return text;
        case Kind::Object:
            return text;
        case Kind::List: {
            std::string out = "[";
            // Items print through this same function, so lists nest; 1 and 2.5 give "[1, 2.5]",
            // and an empty list gives "[]".
            for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i].ToString();
            return out + "]";
        }
        case Kind::Record: {
            std::string out = "{";
            // Fields keep their stored order, as in "{x: 1, y: 2}"; strings inside appear without
            // quotes.
            for (size_t i = 0; i < fields.size(); ++i)
                out += (i ? ", " : "") + fields[i].first + ": " + fields[i].second.ToString();
            return out + "}";
        }
    }
    return "?";
}

}  // namespace boleia

// SecretText: a string that game code compares but never shows (a creator code). Inspection
// (`dump`, the driver's expectations) reads only whether one is set, so the value cannot reach
// a log line or a report through the field registry.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/core/fields.h"

namespace boleia {

class SecretText {
public:
    SecretText() = default;
    SecretText(std::string value) : value_(std::move(value)) {}  // implicit: `Key = text`

    bool isSet() const { return !value_.empty(); }
    // True exactly when a secret is set and `text` equals it (letter case and blanks count).
    bool Matches(std::string_view text) const { return isSet() && text == value_; }

    BOLEIA_RECORD(isSet())

private:
    std::string value_;
};

}  // namespace boleia

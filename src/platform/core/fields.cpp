// FieldValue printing for `dump` and the driver's expectations.
#include "platform/core/fields.h"

#include <cmath>
#include <cstdio>

namespace boleia {

std::string FieldValue::ToString() const {
    switch (kind) {
        case Kind::Null:
            return "null";
        case Kind::Bool:
            return boolean ? "true" : "false";
        case Kind::Number: {
            char buf[64];
            if (number == 0) return "0";  // also -0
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
            for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i].ToString();
            return out + "]";
        }
        case Kind::Record: {
            std::string out = "{";
            for (size_t i = 0; i < fields.size(); ++i)
                out += (i ? ", " : "") + fields[i].first + ": " + fields[i].second.ToString();
            return out + "}";
        }
    }
    return "?";
}

}  // namespace boleia

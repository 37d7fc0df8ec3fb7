// Fixed-capacity texts for replicated values: a FixedString<N> takes N bytes in memory
// budget terms and holds at most N - 3 bytes of UTF-8 (29 for 32, 509 for 512). Longer text
// is cut to the longest prefix of whole characters that fits.
#pragma once

#include <string>
#include <string_view>

#include "platform/net/wire.h"

namespace boleia::net {

// The longest prefix of `text` of at most `maxBytes` bytes that ends on a character boundary.
inline std::string_view Utf8Prefix(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    size_t cut = maxBytes;
    // Step back over continuation bytes (10xxxxxx) to the start of the cut character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

template <size_t N>
class FixedString {
public:
    static_assert(N > 3);
    static constexpr size_t kCapacity = N - 3;

    FixedString() = default;
    FixedString(std::string_view text) : text_(Utf8Prefix(text, kCapacity)) {}  // NOLINT
    FixedString(const char* text) : FixedString(std::string_view(text)) {}      // NOLINT

    const std::string& str() const { return text_; }
    std::string ToString() const { return text_; }
    size_t Length() const { return text_.size(); }
    bool IsEmpty() const { return text_.empty(); }
    bool operator==(const FixedString&) const = default;
    operator std::string_view() const { return text_; }  // NOLINT

    friend void Serialize(BufferSerializer& s, FixedString& v) {
        SerializeText(s, v.text_, kCapacity);
    }

private:
    std::string text_;
};

using FixedString32Bytes = FixedString<32>;
using FixedString512Bytes = FixedString<512>;

}  // namespace boleia::net

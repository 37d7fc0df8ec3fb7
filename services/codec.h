// Byte codecs and randomness shared by sign-in, lobby and relay (libsodium underneath).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace boleia::services {

using Bytes = std::vector<uint8_t>;

void EnsureSodium();  // sodium_init once per process; aborts if libsodium cannot start

std::string Base64(const uint8_t* data, size_t size);  // standard alphabet, padded
inline std::string Base64(const Bytes& b) {
    return Base64(b.data(), b.size());
}
std::optional<Bytes> FromBase64(std::string_view text);

std::string Base64Url(const uint8_t* data, size_t size);  // URL alphabet, no padding
inline std::string Base64Url(std::string_view s) {
    return Base64Url(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}
std::optional<std::string> FromBase64Url(std::string_view text);

std::string Hex(const uint8_t* data, size_t size);
inline std::string Hex(const Bytes& b) {
    return Hex(b.data(), b.size());
}
std::optional<Bytes> FromHex(std::string_view text);

Bytes RandomBytes(size_t n);
uint32_t RandomBelow(uint32_t bound);     // uniform in [0, bound)
std::string RandomId(size_t bytes = 12);  // lower-case hex of random bytes

bool ConstantTimeEqual(const uint8_t* a, const uint8_t* b, size_t n);

}  // namespace boleia::services

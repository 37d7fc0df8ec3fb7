// Base64, hex and random helpers over libsodium.
#include "services/codec.h"

#include <sodium.h>

#include <cstdlib>
#include <mutex>

namespace boleia::services {

// Wraps libsodium's base64, hex, random and comparison calls in std::string and Bytes. Encoders
// leave room for the terminating zero that libsodium writes and then cut it off; decoders return a
// value only if the whole text was read. The base64 and random helpers call EnsureSodium
// themselves, and call_once makes that start-up happen once even when threads race.
void EnsureSodium() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (sodium_init() < 0) std::abort();  // no randomness: nothing here can run safely
    });
}

namespace {
std::string ToB64(const uint8_t* data, size_t size, int variant) {
    EnsureSodium();
    std::string out(sodium_base64_encoded_len(size, variant), '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, variant);
    out.resize(out.size() - 1);  // drop the terminating zero
    return out;
}
std::optional<Bytes> FromB64(std::string_view text, int variant) {
    EnsureSodium();
    // Four characters carry three bytes, and the 3 covers rounding and empty text: 22 characters
    // hold 16 bytes and get room for 19.
    Bytes out(text.size() * 3 / 4 + 3);
    size_t len = 0;
    const char* end = nullptr;
    // Given an end pointer, libsodium stops at a foreign character without reporting failure, so
    // the end test is what refuses trailing junk.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end,
                          variant) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(len);
    return out;
}
}  // namespace

std::string Base64(const uint8_t* data, size_t size) {
    return ToB64(data, size, sodium_base64_VARIANT_ORIGINAL);
}
std::optional<Bytes> FromBase64(std::string_view text) {
    return FromB64(text, sodium_base64_VARIANT_ORIGINAL);
}
std::string Base64Url(const uint8_t* data, size_t size) {
    return ToB64(data, size, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}
std::optional<std::string> FromBase64Url(std::string_view text) {
    auto b = FromB64(text, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    if (!b) return std::nullopt;
    return std::string(b->begin(), b->end());
}

std::string Hex(const uint8_t* data, size_t size) {
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), data, size);
    out.resize(size * 2);
    return out;
}
std::optional<Bytes> FromHex(std::string_view text) {
    Bytes out(text.size() / 2 + 1);
    size_t len = 0;
    const char* end = nullptr;
    // An odd number of digits fails in libsodium itself; the end test catches other characters.
    if (sodium_hex2bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end) !=
            0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(len);
    return out;
}

Bytes RandomBytes(size_t n) {
    EnsureSodium();
    Bytes out(n);
    randombytes_buf(out.data(), n);
    return out;
}
uint32_t RandomBelow(uint32_t bound) {
    EnsureSodium();
    // Avoids the bias towards low numbers that a plain remainder would give.
    return randombytes_uniform(bound);
}
std::string RandomId(size_t bytes) {
    return Hex(RandomBytes(bytes));
}

bool ConstantTimeEqual(const uint8_t* a, const uint8_t* b, size_t n) {
    // The time taken depends on n, not on where the bytes differ. Both buffers must hold n bytes.
    return sodium_memcmp(a, b, n) == 0;
}

}  // namespace boleia::services

// Bind cookies: HMAC-SHA256 under the relay's secret, cut to 16 bytes.
#include "services/relay_cookie.h"

#include <sodium.h>

#include "services/relay_protocol.h"

namespace boleia::services {

RelayCookies::RelayCookies() {
    EnsureSodium();
    randombytes_buf(secret_, sizeof secret_);
}

RelayCookies::~RelayCookies() {
    sodium_memzero(secret_, sizeof secret_);
}

Bytes RelayCookies::ForBucket(uint8_t endpoint, const sockaddr_in& from,
                              std::span<const uint8_t> allocationId, int64_t bucket) const {
    Bytes input{endpoint};
    const auto* ip = reinterpret_cast<const uint8_t*>(&from.sin_addr.s_addr);
    input.insert(input.end(), ip, ip + 4);
    const auto* port = reinterpret_cast<const uint8_t*>(&from.sin_port);
    input.insert(input.end(), port, port + 2);
    input.insert(input.end(), allocationId.begin(), allocationId.end());
    relay::PutU64(input, static_cast<uint64_t>(bucket));
    uint8_t mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state st;
    crypto_auth_hmacsha256_init(&st, secret_, sizeof secret_);
    crypto_auth_hmacsha256_update(&st, input.data(), input.size());
    crypto_auth_hmacsha256_final(&st, mac);
    return Bytes(mac, mac + relay::kCookieBytes);
}

Bytes RelayCookies::Make(uint8_t endpoint, const sockaddr_in& from,
                         std::span<const uint8_t> allocationId, int64_t nowMs) const {
    return ForBucket(endpoint, from, allocationId, nowMs / kBucketMs);
}

bool RelayCookies::Valid(std::span<const uint8_t> cookie, uint8_t endpoint, const sockaddr_in& from,
                         std::span<const uint8_t> allocationId, int64_t nowMs) const {
    if (cookie.size() != relay::kCookieBytes) return false;
    const int64_t bucket = nowMs / kBucketMs;
    for (int64_t b : {bucket, bucket - 1}) {
        Bytes expected = ForBucket(endpoint, from, allocationId, b);
        if (sodium_memcmp(expected.data(), cookie.data(), relay::kCookieBytes) == 0) return true;
    }
    return false;
}

}  // namespace boleia::services

// Bind cookies: HMAC-SHA256 under the relay's secret, cut to 16 bytes.
#include "services/relay_cookie.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>

#include "services/relay_protocol.h"

namespace boleia::services {

// Makes and checks bind cookies while storing nothing per sender. Make hashes the sender's
// address, the allocation id and the current time bucket through ForBucket; Valid recomputes that
// hash for two buckets and compares. Both rest on the secret drawn here, so a cookie from another
// instance or an earlier run does not verify.
RelayCookies::RelayCookies() {
    EnsureSodium();
    randombytes_buf(secret_, sizeof secret_);
}

RelayCookies::~RelayCookies() {
    sodium_memzero(secret_, sizeof secret_);
}

Bytes RelayCookies::ForBucket(uint8_t endpoint, const sockaddr_in& from,
                              std::span<const uint8_t> allocationId, int64_t bucket) const {
    // endpoint | IPv4 | port (both as on the wire) | allocation id | bucket u64
    uint8_t input[1 + 4 + 2 + relay::kAllocationIdBytes + 8] = {endpoint};
    std::memcpy(input + 1, &from.sin_addr.s_addr, 4);
    std::memcpy(input + 5, &from.sin_port, 2);
    // A short id leaves zeros behind it and a long one is cut, so each field keeps its offset and
    // the copy cannot overrun input.
    std::memcpy(input + 7, allocationId.data(),
                std::min(allocationId.size(), relay::kAllocationIdBytes));
    for (int i = 0; i < 8; ++i)
        input[7 + relay::kAllocationIdBytes + i] = static_cast<uint8_t>(bucket >> (8 * i));
    uint8_t mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state st;
    crypto_auth_hmacsha256_init(&st, secret_, sizeof secret_);
    crypto_auth_hmacsha256_update(&st, input, sizeof input);
    crypto_auth_hmacsha256_final(&st, mac);
    return Bytes(mac, mac + relay::kCookieBytes);
}

Bytes RelayCookies::Make(uint8_t endpoint, const sockaddr_in& from,
                         std::span<const uint8_t> allocationId, int64_t nowMs) const {
    return ForBucket(endpoint, from, allocationId, nowMs / kBucketMs);
}

bool RelayCookies::Valid(std::span<const uint8_t> cookie, uint8_t endpoint, const sockaddr_in& from,
                         std::span<const uint8_t> allocationId, int64_t nowMs) const {
    // The length must match first, since the comparison below reads 16 bytes from cookie.
    if (cookie.size() != relay::kCookieBytes) return false;
    const int64_t bucket = nowMs / kBucketMs;
    // At 30,000 ms this tries buckets 3 and 2, so a cookie made at 19,999 ms (bucket 1) has just
    // lapsed.
    for (int64_t b : {bucket, bucket - 1}) {
        Bytes expected = ForBucket(endpoint, from, allocationId, b);
        if (sodium_memcmp(expected.data(), cookie.data(), relay::kCookieBytes) == 0) return true;
    }
    return false;
}

}  // namespace boleia::services

// Bind cookies: the relay's proof that a bind's sender receives at its source address.
// Nothing is kept per sender; a cookie is a keyed hash of the address, the allocation id
// and a time bucket, under a secret that never leaves this relay.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <span>

#include "services/codec.h"

namespace boleia::services {

class RelayCookies {
public:
    static constexpr int64_t kBucketMs = 10'000;  // a cookie holds for 10 to 20 s

    RelayCookies();  // a fresh random secret
    ~RelayCookies();

    // The cookie for a bind from `from` (on endpoint `endpoint`) to allocationId, at
    // nowMs (any steady millisecond count). 16 bytes; costs one HMAC-SHA256.
    Bytes Make(uint8_t endpoint, const sockaddr_in& from, std::span<const uint8_t> allocationId,
               int64_t nowMs) const;
    // True if cookie is the one Make gave in this bucket or the one before.
    bool Valid(std::span<const uint8_t> cookie, uint8_t endpoint, const sockaddr_in& from,
               std::span<const uint8_t> allocationId, int64_t nowMs) const;

private:
    Bytes ForBucket(uint8_t endpoint, const sockaddr_in& from,
                    std::span<const uint8_t> allocationId, int64_t bucket) const;

    uint8_t secret_[32];
};

}  // namespace boleia::services

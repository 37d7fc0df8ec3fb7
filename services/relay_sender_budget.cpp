// Token buckets per source address in a fixed table.
#include "services/relay_sender_budget.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>

#include "services/codec.h"

namespace boleia::services {

// Limits how often one IPv4 address is served. The constructor draws the key that places addresses
// in the table, and Take refills the address's slot for the time passed, then spends one token or
// refuses.
RelaySenderBudget::RelaySenderBudget(double perSecond, double burst, size_t slots)
    : perMs_(perSecond / 1000.0),
      burst_(static_cast<float>(burst)),
      buckets_(std::max<size_t>(slots, 1)) {
    EnsureSodium();
    crypto_shorthash_keygen(key_);
}

bool RelaySenderBudget::Take(uint32_t ipv4, int64_t nowMs) {
    if (perMs_ <= 0) return true;
    uint8_t hash[crypto_shorthash_BYTES];
    crypto_shorthash(hash, reinterpret_cast<const unsigned char*>(&ipv4), sizeof ipv4, key_);
    uint64_t slot = 0;
    std::memcpy(&slot, hash, sizeof slot);
    Bucket& b = buckets_[slot % buckets_.size()];
    if (b.lastMs < 0) {
        b.tokens = burst_;
    } else if (nowMs > b.lastMs) {
        // At 5 tokens per second, 400 ms bring back 2; the cap stops an idle slot from saving more
        // than burst_.
        b.tokens = std::min(burst_, b.tokens + static_cast<float>((nowMs - b.lastMs) * perMs_));
    }
    // Keeps lastMs from moving back, so no stretch of time is refilled twice.
    b.lastMs = std::max(b.lastMs, nowMs);
    if (b.tokens < 1) return false;
    b.tokens -= 1;
    return true;
}

}  // namespace boleia::services

// Token-bucket rate limits keyed by player id or remote address.
#include "services/rate_limiter.h"

#include <algorithm>

namespace boleia::services {

namespace {
// Allow refills a key's bucket from the time since its last call, so no timer is needed, then
// takes one token if it can.
constexpr size_t kPruneAbove = 100'000;  // forget full buckets past this many keys
}

// A burst below 1 would never hold the whole token Allow takes.
RateLimiter::RateLimiter(const Clock& clock, double ratePerSecond, double burst)
    : clock_(clock), rate_(ratePerSecond), burst_(std::max(burst, 1.0)) {}

bool RateLimiter::Allow(const std::string& key) {
    if (rate_ <= 0) return true;
    const int64_t now = clock_.NowMs();
    std::lock_guard lock(mutex_);
    if (buckets_.size() > kPruneAbove) {
        // Dropping a full bucket changes nothing, since a new one starts full.
        std::erase_if(buckets_, [&](const auto& kv) {
            return kv.second.tokens + (now - kv.second.lastMs) * rate_ / 1000.0 >= burst_;
        });
    }
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
    Bucket& b = it->second;
    if (!fresh) {
        // At 2 tokens a second, 250 ms add 0.5. Time running backwards adds nothing.
        b.tokens =
            std::min(burst_, b.tokens + std::max<int64_t>(0, now - b.lastMs) * rate_ / 1000.0);
        b.lastMs = now;
    }
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
}

}  // namespace boleia::services

// Per-address failure allowance with doubling waits; see backoff.h.
#include "services/backoff.h"

#include <arpa/inet.h>

#include <algorithm>
#include <iterator>

namespace boleia::services {

namespace {
constexpr size_t kPruneAbove = 50'000;  // addresses tracked before idle ones are forgotten
}

AddressBackoff::AddressBackoff(const Clock& clock, BackoffOptions options)
    : clock_(clock), options_(options) {}

void AddressBackoff::Refill(Entry& e, int64_t now) const {
    const double burst = options_.freeFailuresPerMinute;
    const int64_t elapsed = std::max<int64_t>(0, now - e.lastMs);
    e.allowance = std::min(burst, e.allowance + elapsed * burst / 60'000.0);
    // Every quiet stretch as long as the ceiling, counted from the end of the last wait,
    // halves the strikes: an address that behaves is forgiven, one that fails again as
    // soon as its wait is over stays at long waits.
    const int64_t quiet = now - std::max(e.lastMs, e.blockedUntilMs);
    if (e.strikes > 0 && quiet >= options_.maxWaitMs) {
        const int64_t halvings = quiet / std::max<int64_t>(1, options_.maxWaitMs);
        e.strikes = halvings >= 31 ? 0 : e.strikes >> halvings;
    }
    e.lastMs = now;
}

void AddressBackoff::Prune(int64_t now) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        Entry& e = it->second;
        Refill(e, now);
        const bool forgotten = e.blockedUntilMs <= now && e.strikes == 0 &&
                               e.allowance >= options_.freeFailuresPerMinute;
        it = forgotten ? entries_.erase(it) : std::next(it);
    }
}

int64_t AddressBackoff::WaitMs(uint32_t ipv4) {
    if (options_.freeFailuresPerMinute <= 0) return 0;
    const int64_t now = clock_.NowMs();
    std::lock_guard lock(mutex_);
    auto it = entries_.find(ipv4);
    if (it == entries_.end()) return 0;
    return std::max<int64_t>(0, it->second.blockedUntilMs - now);
}

int64_t AddressBackoff::Failed(uint32_t ipv4) {
    if (options_.freeFailuresPerMinute <= 0) return 0;
    const int64_t now = clock_.NowMs();
    std::lock_guard lock(mutex_);
    if (entries_.size() > kPruneAbove) Prune(now);
    auto [it, fresh] = entries_.try_emplace(ipv4, Entry{options_.freeFailuresPerMinute, now});
    Entry& e = it->second;
    if (!fresh) Refill(e, now);
    if (e.allowance >= 1.0) {
        e.allowance -= 1.0;
        return std::max<int64_t>(0, e.blockedUntilMs - now);
    }
    ++e.strikes;
    const int shift = std::min(e.strikes - 1, 30);
    const int64_t wait = std::min(options_.maxWaitMs, options_.firstWaitMs << shift);
    e.blockedUntilMs = std::max(e.blockedUntilMs, now + wait);
    return e.blockedUntilMs - now;
}

uint32_t ParseIpv4(const char* text) {
    in_addr a{};
    if (inet_pton(AF_INET, text, &a) != 1) return 0;
    return ntohl(a.s_addr);
}

}  // namespace boleia::services

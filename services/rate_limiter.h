// Per-player (and per-address for sign-in) token buckets.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "services/clock.h"

namespace boleia::services {

class RateLimiter {
public:
    // ratePerSecond tokens come back each second, up to burst; 0 turns limiting off.
    RateLimiter(const Clock& clock, double ratePerSecond, double burst);
    bool Allow(const std::string& key);  // takes one token; false when none is left
    double RatePerSecond() const { return rate_; }
    double Burst() const { return burst_; }

private:
    struct Bucket {
        double tokens = 0;
        int64_t lastMs = 0;
    };
    const Clock& clock_;
    double rate_;
    double burst_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace boleia::services

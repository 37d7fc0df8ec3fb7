// AddressBackoff: failed attempts cost the source address that makes them. An address may
// fail a few times a minute for free (a player mistyping a join code); past that, each
// further failure makes it wait twice as long as the one before, up to a ceiling. Used by
// the HTTP API (join-code guesses, forged tokens, wrong device secrets) and the relay
// (refused binds).
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "services/clock.h"

namespace boleia::services {

struct BackoffOptions {
    double freeFailuresPerMinute = 20;  // also the burst; 0 turns the back-off off
    int64_t firstWaitMs = 1'000;        // the wait after the first failure past the allowance
    int64_t maxWaitMs = 300'000;        // waits double up to this
};

class AddressBackoff {
public:
    explicit AddressBackoff(const Clock& clock, BackoffOptions options = {});

    // Milliseconds the address must still wait before it is heard again; 0 = go ahead.
    // Cost: one hash look-up under a lock.
    int64_t WaitMs(uint32_t ipv4);
    // Counts one failure of the address; returns the wait it now has (0 while free).
    int64_t Failed(uint32_t ipv4);

    const BackoffOptions& Options() const { return options_; }

private:
    struct Entry {
        double allowance = 0;  // free failures left
        int64_t lastMs = 0;    // when allowance was last brought up to date
        int strikes = 0;       // failures past the allowance, halved by quiet periods
        int64_t blockedUntilMs = 0;
    };
    void Refill(Entry& e, int64_t now) const;
    void Prune(int64_t now);

    const Clock& clock_;
    BackoffOptions options_;
    std::mutex mutex_;
    std::unordered_map<uint32_t, Entry> entries_;
};

// "127.0.0.1" as a host-order IPv4 number; 0 when the text is not an IPv4 address.
uint32_t ParseIpv4(const char* text);

}  // namespace boleia::services

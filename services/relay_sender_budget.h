// How much one source address may cost the relay before it has bound anything: cookies
// handed out, and store reads for its binds. A token bucket per IPv4 address (its ports
// share one: a flooder changes ports at will), kept in a fixed table indexed by a keyed
// hash of the address, so forged addresses cannot grow it; addresses that share a slot
// share its budget (one in `slots` for any two).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace boleia::services {

class RelaySenderBudget {
public:
    // perSecond tokens come back each second, up to burst; 0 perSecond: no limit.
    RelaySenderBudget(double perSecond, double burst, size_t slots = 16384);

    // Takes one token of ipv4's bucket (network byte order) at steady time nowMs; false
    // when the bucket is empty. Cost: one SipHash and a few arithmetic steps.
    bool Take(uint32_t ipv4, int64_t nowMs);

private:
    struct Bucket {
        float tokens = 0;
        int64_t lastMs = -1;  // -1: never used, full
    };

    double perMs_;
    float burst_;
    unsigned char key_[16];
    std::vector<Bucket> buckets_;
};

}  // namespace boleia::services

// Counters of one service instance, read by /metrics in the Prometheus text format.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace boleia::services {

class Metrics {
public:
    std::atomic<uint64_t> relayDatagramsIn{0};
    std::atomic<uint64_t> relayDatagramsOut{0};
    std::atomic<uint64_t> relayBytesIn{0};
    std::atomic<uint64_t> relayBytesOut{0};
    std::atomic<uint64_t> httpRequests{0};

    // Kinds are error codes of the API ("not_host") and relay drops ("relay_bad_hmac").
    void CountError(std::string_view kind);
    uint64_t Errors(std::string_view kind) const;
    std::map<std::string, uint64_t> AllErrors() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, uint64_t, std::less<>> errors_;
};

struct Gauges {
    size_t rooms = 0;
    size_t players = 0;      // distinct players who are members of a room
    size_t allocations = 0;  // allocations carried by this instance's relay
};

std::string RenderPrometheus(const Metrics& m, const Gauges& g);

}  // namespace boleia::services

// Relay allocations and join codes: what the HTTP API hands out. The datagram side is
// RelayServer; an allocation always lives on the relay of the instance that made it.
#pragma once

#include <functional>
#include <string>

#include "services/clock.h"
#include "services/owner_book.h"
#include "services/store.h"

namespace boleia::services {

struct RelayEndpoint {
    std::string instanceId;
    std::string publicHost;  // address handed out in allocations
    int port = 0;            // plain ("udp")
    int securePort = 0;      // encrypted ("dtls")
};

struct JoinAllocation {
    Allocation client;
    Bytes hostConnectionData;
};

// Six characters without look-alikes (no 0/O, 1/I/L); read without regard to case.
inline constexpr char kJoinCodeAlphabet[] = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
inline constexpr size_t kJoinCodeLength = 6;
// Upper-cases and checks a typed code; empty when it cannot be a join code.
std::string NormalizeJoinCode(const std::string& typed);

struct AllocationLimits {
    int maxConnections = 100;        // clients one host allocation may take
    int maxPerPlayer = 4;            // live host allocations one player holds (per instance)
    int maxPendingJoins = 8;         // join allocations of one host not bound yet
    int64_t pendingJoinMs = 10'000;  // a join allocation not bound this long lapses
};

class RelayAllocations {
public:
    // onCreated tells the local relay about a new host allocation (before it is returned).
    RelayAllocations(Store& store, const Clock& clock, RelayEndpoint endpoint,
                     std::function<void(const Allocation&)> onCreated,
                     AllocationLimits limits = {});

    Allocation Create(const std::string& playerId, int maxConnections, const std::string& region);
    // The allocation's join code, made on first call; only its owner may ask.
    std::string JoinCodeFor(const std::string& playerId, const std::string& allocationIdHex);
    // A join allocation for the host allocation behind code. Joins waiting to bind never
    // keep anybody out: each player has at most one waiting per host (a new one replaces
    // it), and when the waiting joins are at their cap the oldest one lapses early.
    JoinAllocation Join(const std::string& playerId, const std::string& code);

    const RelayEndpoint& Endpoint() const { return endpoint_; }
    void SetEndpoint(RelayEndpoint e) { endpoint_ = std::move(e); }
    const AllocationLimits& Limits() const { return limits_; }

private:
    std::string ReserveAllocation(const std::string& playerId);

    Store& store_;
    const Clock& clock_;
    RelayEndpoint endpoint_;
    std::function<void(const Allocation&)> onCreated_;
    AllocationLimits limits_;
    OwnerBook owned_;  // host allocations made through this instance, by owner
};

}  // namespace boleia::services

// What the relay keeps per allocation and per peer; shared by relay_server.cpp and
// relay_binds.cpp only.
#pragma once

#include <arpa/inet.h>

#include "services/relay_protocol.h"
#include "services/relay_server.h"

namespace boleia::services {

struct RelayServer::Peer {
    Endpoint ep = Endpoint::Plain;
    sockaddr_in addr{};
    std::string allocationId;
    uint16_t index = 0;
    int64_t lastSeenMs = 0;
    std::unique_ptr<relay::SecureKeys> keys;  // encrypted endpoint only
};

struct RelayServer::Session {
    Allocation record;  // the host allocation as it was made here
    int64_t createdMs = 0;
    std::optional<Peer> host;
    std::map<uint16_t, Peer> clients;
    std::unordered_map<std::string, uint64_t> lastNonce;  // per allocation id
};

// A client allocation as the store gave it, or the news that the store has no such
// allocation for this relay.
struct RelayServer::Known {
    bool exists = false;
    Allocation record;
    int64_t readAtMs = 0;  // steady time
};

// A bind with a good cookie whose allocation is being read from the store.
struct RelayServer::PendingBind {
    Endpoint ep = Endpoint::Plain;
    sockaddr_in from{};
    Bytes datagram;
    int64_t queuedAtMs = 0;  // steady time
};

inline uint64_t RelayAddressKey(uint8_t ep, const sockaddr_in& a) {
    return (uint64_t{ep} << 48) | (uint64_t{ntohs(a.sin_port)} << 32) |
           uint64_t{ntohl(a.sin_addr.s_addr)};
}

// Milliseconds of the steady clock: cache ages and cookie buckets, which no test clock moves.
int64_t RelaySteadyMs();

}  // namespace boleia::services

// RelayShim: lets an unmodified ENet host talk through the services' relay. ENet sends to
// loopback sockets owned by the shim, one per remote peer, and the shim carries each
// datagram in a relay DATA frame (and back), so ENet sees every relay peer at an address
// of its own. Private to the transport.
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/transport.h"

namespace boleia::services {
class RelayClient;
}

namespace boleia::net::detail {

class RelayShim {
public:
    RelayShim();
    ~RelayShim();

    // Host: binds to the allocation as host; ENet listens on 127.0.0.1:enetPort.
    bool StartHost(const RelayServerData& data, uint16_t enetPort, int timeoutMs,
                   std::string* error);
    // Client: binds to its join allocation; ENet's socket is 127.0.0.1:enetPort. On success
    // *serverPort is the loopback port that stands for the host.
    bool StartClient(const RelayServerData& data, uint16_t enetPort, int timeoutMs,
                     uint16_t* serverPort, std::string* error);

    void PumpInbound();   // relay -> ENet
    void PumpOutbound();  // ENet -> relay
    void Leave();
    // Closes the link once the relay has stopped answering (see Closed, ClosedReason).
    void CheckRelayAnswers();

    // Loopback ports of relay peers that left since the last call (host).
    std::vector<uint16_t> TakeLeftPorts();
    bool Closed() const { return closed_; }
    std::string ClosedReason() const;

private:
    struct Link {
        int fd = -1;
        uint16_t port = 0;
    };
    Link* OpenLink(uint16_t relayIndex);
    void CloseLink(uint16_t relayIndex);

    std::unique_ptr<services::RelayClient> relay_;
    bool host_ = false;
    sockaddr_in enet_{};
    std::map<uint16_t, Link> links_;  // relay index -> loopback socket
    std::vector<uint16_t> leftPorts_;
    bool closed_ = false;
    uint8_t closedReason_ = 0;
    std::chrono::steady_clock::time_point lastSend_;
    std::chrono::steady_clock::time_point lastHeard_;  // last datagram from the relay
    std::chrono::steady_clock::time_point lastPing_;
    int unansweredPings_ = 0;
    bool silent_ = false;  // closed because the relay stopped answering
};

}  // namespace boleia::net::detail

// NimbusTransport: the network manager's transport, on ENet. Two modes:
//   direct  the host listens on an address and port, a client connects to them;
//   relay   both sides bind to an allocation of the services' relay (plain "udp" or the
//           encrypted "dtls" endpoint) and ENet's datagrams travel inside relay frames.
// Channel 0 is reliable and ordered, channel 1 unreliable and sequenced. Datagrams are
// compressed with ENet's range coder, so both ends must run this transport.
// A client gives up after ConnectTimeoutMs without an answer; a peer that goes silent is
// declared gone within DisconnectTimeoutMs. Driven from the main thread; while that thread is
// busy for long, a watchdog thread of the transport answers for it (acknowledgements, pings),
// and what arrives waits for the main thread. No ENet type in this header.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/object.h"

namespace boleia::services::client {
struct Allocation;
struct JoinAllocation;
}  // namespace boleia::services::client

namespace boleia::net {

// What the transport needs of a relay allocation (see docs/services-api.md).
struct RelayServerData {
    std::string address;  // relay IPv4 address
    uint16_t port = 0;
    std::vector<uint8_t> allocationId;        // 16 bytes
    std::vector<uint8_t> key;                 // allocation key: signs the bind; never logged
    std::vector<uint8_t> connectionData;      // this peer's
    std::vector<uint8_t> hostConnectionData;  // a joining client's host's; empty for a host
    bool isSecure = false;                    // the "dtls" endpoint
};

// Relay data for the endpoint of `connectionType` ("udp" or "dtls"); address empty when the
// allocation has no such endpoint.
RelayServerData MakeRelayServerData(const services::client::Allocation& allocation,
                                    std::string_view connectionType);
RelayServerData MakeRelayServerData(const services::client::JoinAllocation& allocation,
                                    std::string_view connectionType);

struct TransportEvent {
    enum class Type { Connect, Disconnect, Data, Failure };
    Type type = Type::Data;
    uint32_t peer = 0;    // the transport's id of the peer; a client's server is 0
    uint8_t channel = 0;  // Data
    std::vector<uint8_t> payload;
    std::string reason;  // Disconnect, Failure
};

namespace detail {
class TransportDriver;
}

class NimbusTransport : public Component {
public:
    static constexpr uint8_t kReliableChannel = 0;
    static constexpr uint8_t kUnreliableChannel = 1;

    struct ConnectionAddressData {
        std::string Address = "127.0.0.1";
        uint16_t Port = 7777;
        std::string ServerListenAddress;  // "" = Address
    };

    // Largest batch of messages sent as one packet; bigger messages travel alone and ENet
    // fragments them. The game leaves it at this default.
    int MaxPayloadSize = 6144;
    int ConnectTimeoutMs = 10000;
    int DisconnectTimeoutMs = 5000;
    int MaxConnections = 64;
    ConnectionAddressData ConnectionData;

    NimbusTransport();
    ~NimbusTransport() override;

    void SetConnectionData(std::string_view address, uint16_t port,
                           std::string_view listenAddress = {});
    void SetRelayServerData(const RelayServerData& data);
    bool UsesRelay() const { return useRelay_; }
    const RelayServerData& RelayData() const { return relay_; }

    // Driven by the network manager.
    bool StartServer(std::string* error);
    bool StartClient(std::string* error);
    void Shutdown();  // tells connected peers, then closes
    bool IsRunning() const;
    // Pulls the next event that arrived (non-blocking).
    bool PollEvent(TransportEvent* out);
    void Send(uint32_t peer, uint8_t channel, const uint8_t* data, size_t size);
    void Flush();
    void DisconnectPeer(uint32_t peer);
    uint64_t BytesSent() const;      // payload bytes handed to Send since start
    uint64_t WireBytesSent() const;  // UDP bytes ENet sent, headers included
    // Times the watchdog serviced the transport while the main thread was busy.
    uint64_t WatchdogServices() const;

    const char* TypeName() const override { return "NimbusTransport"; }
    bool WantsFrameHooks() const override { return false; }

private:
    bool useRelay_ = false;
    RelayServerData relay_;
    std::unique_ptr<detail::TransportDriver> driver_;
};

}  // namespace boleia::net

// RelayClient: one peer's UDP link to the relay (host or client of an allocation), plain
// or encrypted. The game's transport shim and the tests and benchmarks all use it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "services/codec.h"

namespace boleia::services {

namespace relay {
struct SecureKeys;
}

struct RelayClientConfig {
    std::string host = "127.0.0.1";  // relay address (IPv4)
    int port = 0;                    // the plain or the secure endpoint's port
    bool secure = false;             // true: the "dtls" endpoint
    Bytes allocationId;              // 16 bytes
    Bytes key;                       // allocation key
    Bytes connectionData;
};

struct RelayEvent {
    enum class Type { Data, PeerJoined, PeerLeft, Closed, Pong };
    Type type = Type::Data;
    uint16_t peer = 0;   // Data: sender index; PeerJoined/PeerLeft: that client
    uint8_t reason = 0;  // Closed
    Bytes payload;       // Data
};

class RelayClient {
public:
    explicit RelayClient(RelayClientConfig config);
    ~RelayClient();
    RelayClient(const RelayClient&) = delete;
    RelayClient& operator=(const RelayClient&) = delete;

    // Opens the UDP socket towards the relay (Bind does this itself).
    bool Open(std::string* error);
    // Opens the socket and binds to the allocation, waiting up to timeoutMs for the
    // relay's answer (resending twice). On refusal *error names the reason.
    bool Bind(int timeoutMs, std::string* error);
    uint16_t Index() const { return index_; }  // 0 = host
    bool Bound() const { return bound_; }

    bool SendTo(uint16_t peer, const uint8_t* data, size_t size);  // host: a client; client: 0
    bool SendToAll(const uint8_t* data, size_t size);              // host only
    bool Ping(uint64_t token);
    bool Leave();

    // Waits up to timeoutMs for one event; false on timeout. Datagrams that do not
    // authenticate or parse are skipped.
    bool Receive(RelayEvent* out, int timeoutMs);

    int SocketFd() const { return fd_; }  // for poll() loops
    int LocalPort() const;
    // Sends and receives bytes as they are (tests: forged or replayed frames).
    bool SendRaw(const Bytes& datagram);
    // Sends a frame as it is, sealed on the secure endpoint (tests: frames a client never makes).
    bool SendFrame(const Bytes& frame);
    bool ReceiveRaw(Bytes* out, int timeoutMs);

private:
    bool Decode(const uint8_t* d, size_t n, RelayEvent* out);

    RelayClientConfig config_;
    int fd_ = -1;
    uint16_t index_ = 0;
    bool bound_ = false;
    uint64_t lastNonce_ = 0;
    std::unique_ptr<relay::SecureKeys> keys_;
};

// Human words for a REFUSED or CLOSED reason.
const char* RelayReasonText(uint8_t reason);

}  // namespace boleia::services

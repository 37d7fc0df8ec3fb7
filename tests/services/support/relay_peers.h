// Test support: raw UDP peers of the relay — a socket at any loopback address, and a
// sender that floods the relay with bind-shaped datagrams.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "services/codec.h"

namespace boleia::services::testing {

// A UDP socket bound to `address` (any of 127.0.0.0/8: 127.0.0.2 stands for another host).
class UdpSocket {
public:
    explicit UdpSocket(const char* address = "127.0.0.1");
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    bool SendTo(int port, const Bytes& datagram);  // to 127.0.0.1:port
    bool Receive(Bytes* out, int timeoutMs);
    int Port() const;

private:
    int fd_ = -1;
};

// Sends from 127.0.0.2, until stopped, binds for made-up allocations without a cookie
// and, for each cookie the relay answers, the same bind again with it: a bind the relay
// cannot refuse before it has looked the allocation up.
class BindFlood {
public:
    BindFlood(int relayPort, bool secure);
    ~BindFlood();
    void Stop();
    uint64_t Sent() const { return sent_; }
    uint64_t CookiesEchoed() const { return echoed_; }

private:
    void Run();

    int relayPort_;
    bool secure_;
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> sent_{0};
    std::atomic<uint64_t> echoed_{0};
    std::thread thread_;
};

}  // namespace boleia::services::testing

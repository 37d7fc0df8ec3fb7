// The datagram relay: two UDP endpoints (plain and encrypted) that forward between the
// host and the clients of each allocation. Framing is in relay_protocol.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

#include "services/backoff.h"
#include "services/clock.h"
#include "services/metrics.h"
#include "services/store.h"

namespace boleia::services {

struct RelayOptions {
    std::string bindAddress = "127.0.0.1";  // IPv4
    int port = 0;                           // plain endpoint; 0 = pick a free port
    int securePort = 0;                     // encrypted endpoint; 0 = pick a free port
    int64_t clientIdleMs = 10'000;          // a client silent this long is dropped
    int64_t hostIdleMs = 60'000;            // a host silent (or unbound) this long frees it all
    int maintenanceIntervalMs = 250;        // real time between idle checks
    BackoffOptions bindFailures;            // refused binds a source address may make
};

class RelayServer {
public:
    RelayServer(Store& store, const Clock& clock, Metrics& metrics, std::string instanceId,
                RelayOptions options);
    ~RelayServer();
    RelayServer(const RelayServer&) = delete;
    RelayServer& operator=(const RelayServer&) = delete;

    bool Start(std::string* error);  // binds both sockets and starts the relay thread
    void Stop();
    int Port() const { return port_; }
    int SecurePort() const { return securePort_; }

    // A host allocation made by this instance: its idle time starts now.
    void AddAllocation(const Allocation& host);
    // Drops idle clients and frees idle allocations at the clock's current time.
    void RunMaintenance();
    size_t AllocationCount() const;

private:
    struct Peer;
    struct Session;
    enum class Endpoint : uint8_t { Plain = 0, Secure = 1 };

    void Loop();
    void OnDatagram(Endpoint ep, const void* addr, const uint8_t* data, size_t size);
    void OnBind(Endpoint ep, const void* addr, const uint8_t* data, size_t size);
    void OnFrame(Session& s, Peer& from, const uint8_t* data, size_t size);
    void Send(const Peer& to, const uint8_t* data, size_t size);
    void Deliver(Peer& to, const uint8_t* frame, size_t size);
    void Refuse(Endpoint ep, const void* addr, uint8_t reason, const char* kind);
    void DropClient(Session& s, uint16_t index, uint8_t reason);
    void FreeSession(const std::string& hostAllocationId, uint8_t reason);
    Session* SessionOf(uint64_t addrKey, Peer** peer);

    Store& store_;
    const Clock& clock_;
    Metrics& metrics_;
    std::string instanceId_;
    RelayOptions options_;
    int fds_[2] = {-1, -1};
    int port_ = 0;
    int securePort_ = 0;
    std::atomic<bool> running_{false};
    std::thread thread_;
    AddressBackoff bindBackoff_{clock_, options_.bindFailures};  // refused binds by address

    mutable std::mutex mutex_;                                            // everything below
    std::unordered_map<std::string, std::unique_ptr<Session>> sessions_;  // by host allocation
    std::unordered_map<uint64_t, std::pair<Session*, uint16_t>> byAddress_;
};

}  // namespace boleia::services

// The datagram relay: two UDP endpoints (plain and encrypted) that forward between the
// host and the clients of each allocation. Framing is in relay_protocol.h.
//
// One thread carries the datagrams and never waits for the store: a bind's sender first
// proves with a cookie that it receives at its address, the allocation comes from this
// relay's sessions or a cache of what the store said, and every store read and write
// happens on a second thread (RelayStoreWorker) whose answers come back as closures.
// A bind whose allocation is not cached yet is answered once the store has been read.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "services/backoff.h"
#include "services/clock.h"
#include "services/metrics.h"
#include "services/relay_cookie.h"
#include "services/relay_sender_budget.h"
#include "services/relay_store_worker.h"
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
    int64_t cachedAllocationMs = 10'000;    // a client allocation read from the store serves
                                            // binds this long (real time), then is read again
    int64_t unknownAllocationMs = 2'000;    // an id the store did not know is refused this long
                                            // without asking again
    int64_t pendingBindMs = 2'000;          // a bind waiting for the store is dropped after this
    size_t maxPendingBinds = 1024;          // binds waiting for the store, in all
    size_t maxPendingPerSender = 8;         // ... and from one address
    size_t maxQueuedLookups = 256;          // store reads for binds waiting on the store thread
    // What one IPv4 address may cost before it has bound: cookies, and store reads for
    // binds whose allocation is not cached (per second, burst). A bind needs one or two.
    double cookiesPerSender = 100, cookieBurst = 200;
    double lookupsPerSender = 50, lookupBurst = 100;
};

class RelayServer {
public:
    RelayServer(Store& store, const Clock& clock, Metrics& metrics, std::string instanceId,
                RelayOptions options);
    ~RelayServer();
    RelayServer(const RelayServer&) = delete;
    RelayServer& operator=(const RelayServer&) = delete;

    bool Start(std::string* error);  // binds both sockets and starts the relay threads
    // Tells every peer the allocation is freed (CLOSED 7) and erases this relay's
    // allocations and join codes from the store, then stops.
    void Stop();
    int Port() const { return port_; }
    int SecurePort() const { return securePort_; }

    // A host allocation made by this instance: its idle time starts now.
    void AddAllocation(const Allocation& host);
    // Drops idle clients and frees idle allocations at the clock's current time, and
    // waits until the store writes that follow are done.
    void RunMaintenance();
    size_t AllocationCount() const;

private:
    struct Peer;
    struct Session;
    struct Known;
    struct PendingBind;
    enum class Endpoint : uint8_t { Plain = 0, Secure = 1 };
    enum class Lookup { Found, Unknown, Pending };

    void Loop();
    void RunCompletions();
    void OnDatagram(Endpoint ep, const sockaddr_in& from, const uint8_t* data, size_t size);
    void OnFrame(Session& s, Peer& from, const uint8_t* data, size_t size);
    void Send(const Peer& to, const uint8_t* data, size_t size);
    void Deliver(Peer& to, const uint8_t* frame, size_t size);
    void Refuse(Endpoint ep, const void* addr, uint8_t reason, const char* kind);
    void DropClient(Session& s, uint16_t index, uint8_t reason);
    void FreeSession(const std::string& hostAllocationId, uint8_t reason);
    Session* SessionOf(uint64_t addrKey, Peer** peer);
    void CheckIdle();     // under mutex_
    void RenewRecords();  // store thread: keeps this relay's records from lapsing

    // [binds] relay_binds.cpp
    void OnBind(Endpoint ep, const sockaddr_in& from, const uint8_t* data, size_t size);
    void SendCookie(Endpoint ep, const sockaddr_in& from, std::span<const uint8_t> allocationId);
    Lookup Find(const std::string& allocationId, const Allocation** out);
    void QueueBind(Endpoint ep, const sockaddr_in& from, const std::string& allocationId,
                   const uint8_t* data, size_t size);
    void OnLookedUp(const std::string& allocationId, bool failed, std::optional<Allocation> rec);
    void ForgetPending(const PendingBind& p);  // its counts, once it is answered or dropped
    void DropPendingOlderThan(int64_t steadyMs);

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
    RelayCookies cookies_;
    RelayStoreWorker worker_;
    RelaySenderBudget cookieBudget_;  // relay thread only
    RelaySenderBudget lookupBudget_;

    mutable std::mutex mutex_;                                            // everything below
    std::unordered_map<std::string, std::unique_ptr<Session>> sessions_;  // by host allocation
    std::unordered_map<uint64_t, std::pair<Session*, uint16_t>> byAddress_;
    std::unordered_map<std::string, Known> known_;  // client allocations the store told of
    std::unordered_map<std::string, std::vector<PendingBind>> pending_;  // by allocation
    std::unordered_map<uint64_t, size_t> pendingBySender_;
    size_t pendingCount_ = 0;
};

}  // namespace boleia::services

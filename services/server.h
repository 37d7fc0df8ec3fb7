// Server: one services instance — HTTP API, relay and the store — in one process.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "services/auth.h"
#include "services/backoff.h"
#include "services/clock.h"
#include "services/lobby.h"
#include "services/log.h"
#include "services/metrics.h"
#include "services/rate_limiter.h"
#include "services/relay_allocations.h"
#include "services/relay_server.h"
#include "services/store.h"

namespace boleia::services {

namespace http {
class Front;
}

// The lobby's limits with the caps an instance that faces players keeps.
inline LobbyLimits ServiceLobbyLimits() {
    LobbyLimits l;
    l.maxRoomsPerPlayer = 8;
    l.maxRooms = 20'000;
    l.maxDataBytes = 8 * 1024;
    l.maxQueryBytes = 128 * 1024;
    return l;
}

struct ServerOptions {
    std::string bindAddress = "127.0.0.1";
    int httpPort = 7780;         // 0 = pick a free port
    int relayPort = 7781;        // plain relay endpoint; 0 = pick
    int relaySecurePort = 7782;  // encrypted relay endpoint; 0 = pick
    std::string publicAddress;   // handed out in allocations; empty = bind address
    std::string secretFile;      // signing secret; empty = a fresh one per run
    std::string redisAddress;    // "host:port"; empty = in-memory state
    std::string redisPrefix = "boleia";
    std::string instanceId;  // empty = random
    LogLevel logLevel = LogLevel::Info;
    const Clock* clock = nullptr;  // null = system clock
    int64_t tokenTtlMs = 3'600'000;
    double rateLimitPerSecond = 20;  // per player; 0 = off
    double rateLimitBurst = 40;
    LobbyLimits lobby = ServiceLobbyLimits();
    int64_t clientIdleMs = 10'000;
    int64_t hostIdleMs = 60'000;
    int sweepIntervalMs = 1000;  // real time between room expiry sweeps
    int httpThreads = 4;         // I/O threads of the HTTP front; they run the handlers too

    // Connections: the HTTP front's deadlines and caps (http_front.h has the details).
    int headerTimeoutMs = 10'000;
    int bodyTimeoutMs = 10'000;
    int idleTimeoutMs = 30'000;
    int maxConnectionsPerAddress = 64;
    int maxConnections = 10'000;
    int acceptBacklog = 1024;
    // What players and addresses may hold or try; the lobby's caps are in `lobby`.
    AllocationLimits allocations;
    double signInsPerMinute = 60;  // per source address; 0 = no cap
    BackoffOptions failures;       // guesses per source address (join codes, tokens)
    // Device identities and signing keys without Redis: "" = a file beside the secret
    // file (none when there is no secret file), "none" = memory only.
    std::string identityFile;
    // Redis mode: allocations and join codes lapse this long after their relay last
    // renewed them (it renews them every third of it), so a dead instance's codes go.
    int64_t allocationTtlMs = 30'000;
};

class Server {
public:
    explicit Server(ServerOptions options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool Start(std::string* error);  // returns once the HTTP port answers
    void Stop();
    bool Running() const { return running_; }

    std::string BaseUrl() const;  // http://address:port
    int HttpPort() const { return httpPort_; }
    int RelayPort() const;
    int RelaySecurePort() const;
    const std::string& InstanceId() const { return options_.instanceId; }

    // Runs room expiry and relay idle checks now (tests move a manual clock first).
    void RunMaintenance();

    Metrics& GetMetrics() { return metrics_; }
    Gauges CurrentGauges();
    // Where device identities are kept: a file path, or "" for memory (or Redis).
    std::string IdentityFilePath() const;

private:
    ServerOptions options_;
    const Clock* clock_;
    Metrics metrics_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<AuthService> auth_;
    std::unique_ptr<LobbyService> lobby_;
    std::unique_ptr<RelayServer> relay_;
    std::unique_ptr<RelayAllocations> allocations_;
    std::unique_ptr<RateLimiter> limiter_;
    std::unique_ptr<RateLimiter> signIns_;
    std::unique_ptr<AddressBackoff> backoff_;
    std::unique_ptr<http::Front> http_;
    std::thread sweepThread_;
    std::mutex sweepMutex_;
    std::condition_variable sweepWake_;
    std::atomic<bool> running_{false};
    int httpPort_ = 0;
};

}  // namespace boleia::services

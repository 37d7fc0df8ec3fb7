// Wires the store, sign-in, lobby, relay and HTTP API of one instance together.
#include "services/server.h"

#include <httplib.h>

#include <chrono>
#include <set>

#include "services/errors.h"
#include "services/http_api.h"
#include "services/secret_file.h"

namespace boleia::services {

Server::Server(ServerOptions options)
    : options_(std::move(options)),
      clock_(options_.clock ? options_.clock : &SystemClock::Instance()) {
    EnsureSodium();
    if (options_.instanceId.empty()) options_.instanceId = RandomId(6);
}

Server::~Server() {
    Stop();
}

bool Server::Start(std::string* error) {
    std::string scratch;
    if (!error) error = &scratch;
    slog::SetLevel(options_.logLevel);
    if (options_.publicAddress.empty())
        options_.publicAddress =
            options_.bindAddress == "0.0.0.0" ? "127.0.0.1" : options_.bindAddress;

    Bytes seed;
    if (!LoadOrCreateSecret(options_.secretFile, &seed, error)) return false;
    if (options_.redisAddress.empty()) {
        store_ = MakeMemoryStore();
    } else {
        store_ = MakeRedisStore(options_.redisAddress, options_.redisPrefix, error,
                                options_.allocationTtlMs);
        if (!store_) return false;
    }
    try {
        auth_ = std::make_unique<AuthService>(*store_, *clock_, seed, options_.tokenTtlMs);
    } catch (const ServiceError& e) {
        *error = std::string("cannot publish the signing key: ") + e.what();
        return false;
    }
    lobby_ = std::make_unique<LobbyService>(*store_, *clock_, options_.lobby);
    limiter_ = std::make_unique<RateLimiter>(*clock_, options_.rateLimitPerSecond,
                                             options_.rateLimitBurst);

    RelayOptions ro;
    ro.bindAddress = options_.bindAddress;
    ro.port = options_.relayPort;
    ro.securePort = options_.relaySecurePort;
    ro.clientIdleMs = options_.clientIdleMs;
    ro.hostIdleMs = options_.hostIdleMs;
    relay_ = std::make_unique<RelayServer>(*store_, *clock_, metrics_, options_.instanceId, ro);
    if (!relay_->Start(error)) return false;
    RelayEndpoint endpoint{options_.instanceId, options_.publicAddress, relay_->Port(),
                           relay_->SecurePort()};
    allocations_ = std::make_unique<RelayAllocations>(
        *store_, *clock_, endpoint, [this](const Allocation& a) { relay_->AddAllocation(a); });

    http_ = std::make_unique<httplib::Server>();
    const int threads = options_.httpThreads;
    http_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    http_->set_payload_max_length(64 * 1024);
    http_->set_keep_alive_max_count(10'000);
    http_->set_keep_alive_timeout(2);  // idle connections also hold up Stop() this long
    http_->set_tcp_nodelay(true);
    ApiContext ctx;
    ctx.auth = auth_.get();
    ctx.lobby = lobby_.get();
    ctx.relay = allocations_.get();
    ctx.limiter = limiter_.get();
    ctx.metrics = &metrics_;
    ctx.gauges = [this] { return CurrentGauges(); };
    ctx.instanceId = options_.instanceId;
    ctx.backendName = store_->backendName;
    InstallRoutes(*http_, ctx);

    if (options_.httpPort == 0) {
        httpPort_ = http_->bind_to_any_port(options_.bindAddress);
        if (httpPort_ <= 0) {
            *error = "cannot bind an HTTP port on " + options_.bindAddress;
            relay_->Stop();
            return false;
        }
    } else {
        if (!http_->bind_to_port(options_.bindAddress, options_.httpPort)) {
            *error = "cannot bind HTTP " + options_.bindAddress + ":" +
                     std::to_string(options_.httpPort);
            relay_->Stop();
            return false;
        }
        httpPort_ = options_.httpPort;
    }
    httpThread_ = std::thread([this] { http_->listen_after_bind(); });
    for (int i = 0; i < 500 && !http_->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    running_ = true;
    sweepThread_ = std::thread([this] {
        std::unique_lock lock(sweepMutex_);
        while (running_) {
            sweepWake_.wait_for(lock, std::chrono::milliseconds(options_.sweepIntervalMs));
            if (!running_) break;
            try {
                lobby_->Sweep();
            } catch (const ServiceError& e) {
                metrics_.CountError("sweep_" + e.Code());
            }
        }
    });
    slog::Info("instance " + options_.instanceId + " on " + BaseUrl() + ", relay udp " +
               std::to_string(relay_->Port()) + ", dtls " + std::to_string(relay_->SecurePort()) +
               ", store " + store_->backendName);
    return true;
}

void Server::Stop() {
    if (http_) http_->stop();
    if (httpThread_.joinable()) httpThread_.join();
    {
        std::lock_guard lock(sweepMutex_);
        running_ = false;
    }
    sweepWake_.notify_all();
    if (sweepThread_.joinable()) sweepThread_.join();
    if (relay_) relay_->Stop();
}

std::string Server::BaseUrl() const {
    return "http://" + options_.publicAddress + ":" + std::to_string(httpPort_);
}
int Server::RelayPort() const {
    return relay_ ? relay_->Port() : 0;
}
int Server::RelaySecurePort() const {
    return relay_ ? relay_->SecurePort() : 0;
}

void Server::RunMaintenance() {
    lobby_->Sweep();
    relay_->RunMaintenance();
}

Gauges Server::CurrentGauges() {
    Gauges g;
    try {
        std::set<std::string> players;
        store_->rooms->ForEach([&](const Room& r) {
            ++g.rooms;
            for (const auto& m : r.members) players.insert(m.playerId);
        });
        g.players = players.size();
    } catch (const ServiceError& e) {
        metrics_.CountError("metrics_" + e.Code());
    }
    g.allocations = relay_->AllocationCount();
    return g;
}

}  // namespace boleia::services

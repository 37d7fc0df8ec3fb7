// Wires the store, sign-in, lobby, relay and HTTP API of one instance together.
#include "services/server.h"

#include <chrono>
#include <filesystem>
#include <set>

#include "services/errors.h"
#include "services/http_api.h"
#include "services/http_front.h"
#include "services/identity_file.h"
#include "services/secret_file.h"

namespace boleia::services {

// Builds one services instance and owns its parts for as long as it runs. Start goes from the
// secret to the store, then to the services that use the store, the relay, and last the HTTP
// front, whose handlers reach the others through raw pointers in ApiContext. A separate thread
// sweeps the lobby at a fixed interval. Stop takes things down from the outside in: HTTP first,
// then the sweep thread, then the relay. RunMaintenance and CurrentGauges use the store, lobby or
// relay directly, so they need a Start that got that far.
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
    // Gives the code below a string to write to when the caller passed null.
    if (!error) error = &scratch;
    slog::SetLevel(options_.logLevel);
    if (options_.publicAddress.empty())
        options_.publicAddress =
            options_.bindAddress == "0.0.0.0" ? "127.0.0.1" : options_.bindAddress;

    Bytes seed;
    if (!LoadOrCreateSecret(options_.secretFile, &seed, error)) return false;
    if (options_.redisAddress.empty()) {
        store_ = MakeMemoryStore();
        const std::string identities = IdentityFilePath();
        // Runs before AuthService is built, so the identity file is attached to the store by the
        // time sign-in first uses it.
        if (!identities.empty() && !UseIdentityFile(identities, store_.get(), error)) return false;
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
    // The limiter takes a rate per second: 60 a minute becomes 1 per second with a burst of 60.
    // With the cap off, signIns_ stays null and the routes get that null.
    if (options_.signInsPerMinute > 0)
        signIns_ = std::make_unique<RateLimiter>(*clock_, options_.signInsPerMinute / 60.0,
                                                 options_.signInsPerMinute);
    backoff_ = std::make_unique<AddressBackoff>(*clock_, options_.failures);

    RelayOptions ro;
    ro.bindAddress = options_.bindAddress;
    ro.port = options_.relayPort;
    ro.securePort = options_.relaySecurePort;
    ro.clientIdleMs = options_.clientIdleMs;
    ro.hostIdleMs = options_.hostIdleMs;
    ro.bindFailures = options_.failures;
    relay_ = std::make_unique<RelayServer>(*store_, *clock_, metrics_, options_.instanceId, ro);
    if (!relay_->Start(error)) return false;
    // Built after the relay has started, because a configured port of 0 is replaced by a real one
    // only then, and allocations must carry the real one.
    RelayEndpoint endpoint{options_.instanceId, options_.publicAddress, relay_->Port(),
                           relay_->SecurePort()};
    // The callback passes a new allocation to this instance's relay, which starts its idle time.
    // It uses relay_, so the relay has to outlive the HTTP handlers that make allocations.
    allocations_ = std::make_unique<RelayAllocations>(
        *store_, *clock_, endpoint, [this](const Allocation& a) { relay_->AddAllocation(a); },
        options_.allocations);

    ApiContext ctx;
    // These pointers own nothing. They stay valid because Server holds the objects and stops HTTP
    // before the rest.
    ctx.auth = auth_.get();
    ctx.lobby = lobby_.get();
    ctx.relay = allocations_.get();
    ctx.limiter = limiter_.get();
    ctx.signIns = signIns_.get();
    ctx.backoff = backoff_.get();
    ctx.metrics = &metrics_;
    ctx.gauges = [this] { return CurrentGauges(); };
    ctx.instanceId = options_.instanceId;
    ctx.backendName = store_->backendName;
    http::Router router;
    InstallRoutes(router, ctx);

    http::FrontOptions fo;
    fo.bindAddress = options_.bindAddress;
    fo.port = options_.httpPort;
    fo.threads = options_.httpThreads;
    fo.headerTimeoutMs = options_.headerTimeoutMs;
    fo.bodyTimeoutMs = options_.bodyTimeoutMs;
    fo.idleTimeoutMs = options_.idleTimeoutMs;
    fo.maxConnectionsPerAddress = options_.maxConnectionsPerAddress;
    fo.maxConnections = options_.maxConnections;
    fo.acceptBacklog = options_.acceptBacklog;
    http_ = std::make_unique<http::Front>(fo, std::move(router), WriteError, &metrics_);
    if (!http_->Start(error)) {
        // The relay threads are already running here, so a failed HTTP start has to end them.
        relay_->Stop();
        return false;
    }
    httpPort_ = http_->Port();
    running_ = true;
    sweepThread_ = std::thread([this] {
        std::unique_lock lock(sweepMutex_);
        while (running_) {
            // Releases sweepMutex_ while waiting and holds it again during the sweep, so Stop
            // can't change running_ until a sweep in progress is done.
            sweepWake_.wait_for(lock, std::chrono::milliseconds(options_.sweepIntervalMs));
            if (!running_) break;
            try {
                lobby_->Sweep();
            } catch (const ServiceError& e) {
                // An exception leaving the thread function would end the process; counting it lets
                // the next interval try again.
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
    // HTTP goes first so that no handler is still calling into the relay when it stops.
    if (http_) http_->Stop();
    {
        // Changing running_ under the mutex keeps the notification from falling between the loop's
        // check and its wait, which would delay the join by up to a whole interval.
        std::lock_guard lock(sweepMutex_);
        running_ = false;
    }
    sweepWake_.notify_all();
    if (sweepThread_.joinable()) sweepThread_.join();
    if (relay_) relay_->Stop();
}

std::string Server::IdentityFilePath() const {
    // Redis takes precedence: with an address set, even an explicit identityFile is ignored.
    if (!options_.redisAddress.empty() || options_.identityFile == "none") return "";
    if (!options_.identityFile.empty()) return options_.identityFile;
    if (options_.secretFile.empty()) return "";
    // Beside the secret file: boleia-services.secret -> boleia-services.identities.db
    return std::filesystem::path(options_.secretFile).replace_extension(".identities.db").string();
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
        // The set counts a player once, even one who is a member of several rooms.
        std::set<std::string> players;
        store_->rooms->ForEach([&](const Room& r) {
            ++g.rooms;
            for (const auto& m : r.members) players.insert(m.playerId);
        });
        g.players = players.size();
    } catch (const ServiceError& e) {
        // When the store fails, players stays at its default and the relay's own count is still
        // reported.
        metrics_.CountError("metrics_" + e.Code());
    }
    g.allocations = relay_->AllocationCount();
    return g;
}

}  // namespace boleia::services

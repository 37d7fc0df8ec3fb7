// The HTTP JSON API: routes, bodies, bearer tokens, rate limits and error bodies.
#pragma once

#include <functional>
#include <string>

#include "services/auth.h"
#include "services/backoff.h"
#include "services/http_front.h"
#include "services/lobby.h"
#include "services/metrics.h"
#include "services/rate_limiter.h"
#include "services/relay_allocations.h"

namespace boleia::services {

struct ApiContext {
    AuthService* auth = nullptr;
    LobbyService* lobby = nullptr;
    RelayAllocations* relay = nullptr;
    RateLimiter* limiter = nullptr;     // per player (and per address for sign-in), calls/s
    RateLimiter* signIns = nullptr;     // per address, sign-ins a minute; null = no cap
    AddressBackoff* backoff = nullptr;  // failed guesses per address; null = none
    Metrics* metrics = nullptr;
    std::function<Gauges()> gauges;
    std::string instanceId;
    std::string backendName;
};

void InstallRoutes(http::Router& router, const ApiContext& ctx);

// The error body {"error":{"code","message"}} with the error's status.
void WriteError(const ServiceError& e, http::Response& res);
// The same, counted in the metrics under the error's code.
void SendError(const ServiceError& e, http::Response& res, Metrics* metrics);

}  // namespace boleia::services

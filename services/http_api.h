// The HTTP JSON API: routes, bodies, bearer tokens, rate limits and error bodies.
#pragma once

#include <functional>
#include <string>

#include "services/auth.h"
#include "services/lobby.h"
#include "services/metrics.h"
#include "services/rate_limiter.h"
#include "services/relay_allocations.h"

namespace httplib {
class Server;
}

namespace boleia::services {

struct ApiContext {
    AuthService* auth = nullptr;
    LobbyService* lobby = nullptr;
    RelayAllocations* relay = nullptr;
    RateLimiter* limiter = nullptr;
    Metrics* metrics = nullptr;
    std::function<Gauges()> gauges;
    std::string instanceId;
    std::string backendName;
};

void InstallRoutes(httplib::Server& server, const ApiContext& ctx);

}  // namespace boleia::services

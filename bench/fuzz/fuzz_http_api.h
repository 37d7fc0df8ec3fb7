// Fuzz entry for the services' HTTP API: every route's JSON body and path, through the same
// router and handlers the HTTP front calls, on a fresh in-memory store for each input.
#pragma once

#include <nlohmann/json.hpp>

#include "bench/fuzz/fuzz_targets.h"
#include "services/auth.h"
#include "services/backoff.h"
#include "services/clock.h"
#include "services/http_api.h"
#include "services/http_front.h"
#include "services/lobby.h"
#include "services/metrics.h"
#include "services/rate_limiter.h"
#include "services/relay_allocations.h"
#include "services/store.h"

namespace boleia::fuzz {

struct ApiRoute {
    const char* method;
    const char* path;  // "{}" takes the request's path parameter
};

inline constexpr ApiRoute kApiRoutes[] = {
    {"GET", "/healthz"},
    {"GET", "/metrics"},
    {"POST", "/v1/auth/anonymous"},
    {"POST", "/v1/auth/renew"},
    {"POST", "/v1/lobbies"},
    {"POST", "/v1/lobbies/query"},
    {"GET", "/v1/lobbies/joined"},
    {"GET", "/v1/lobbies/{}"},
    {"POST", "/v1/lobbies/{}/data"},
    {"POST", "/v1/lobbies/{}/join"},
    {"POST", "/v1/lobbies/{}/heartbeat"},
    {"DELETE", "/v1/lobbies/{}"},
    {"DELETE", "/v1/lobbies/{}/players/{}"},
    {"POST", "/v1/relay/allocations"},
    {"POST", "/v1/relay/allocations/{}/joincode"},
    {"POST", "/v1/relay/join"},
};

// Each NUL-separated part of the input is one request: its first byte picks the route (and,
// with bit 7, takes the path parameter from the body's first line instead of the real room
// or allocation made at the start); the rest is the body.
inline int FuzzHttpApi(const uint8_t* data, size_t size) {
    using namespace services;
    using nlohmann::json;
    EnsureSodium();
    ManualClock clock;
    std::unique_ptr<services::Store> store = MakeMemoryStore();
    AuthService auth(*store, clock, Bytes(32, 7), 3'600'000);
    LobbyService lobby(*store, clock);
    RateLimiter limiter(clock, 1e9, 1e9);
    AddressBackoff backoff(clock);
    RelayAllocations relay(*store, clock, RelayEndpoint{"fuzz", "127.0.0.1", 7777, 7778},
                           [](const Allocation&) {});
    Metrics metrics;
    ApiContext ctx;
    ctx.auth = &auth;
    ctx.lobby = &lobby;
    ctx.relay = &relay;
    ctx.limiter = &limiter;
    ctx.backoff = &backoff;
    ctx.metrics = &metrics;
    ctx.gauges = [] { return Gauges{}; };
    ctx.instanceId = "fuzz";
    ctx.backendName = "memory";
    http::Router router;
    InstallRoutes(router, ctx);

    auto call = [&](const std::string& method, const std::string& path, std::string body,
                    const std::string& token) {
        http::Request req;
        req.method = method;
        req.path = path;
        req.body = std::move(body);
        if (!token.empty()) req.authorization = "Bearer " + token;
        req.remoteAddr = "127.0.0.1";
        req.remoteIpv4 = 0x7f000001;
        http::Response res;
        bool malformed = false;
        if (const http::Handler* h = router.Find(&req, &malformed)) (*h)(req, res);
        // A caller's bad input is the caller's error (4xx); an internal failure is a fault.
        if (res.status >= 500) __builtin_trap();
        return res;
    };
    auto field = [](const http::Response& res, const char* key) {
        json j = json::parse(res.body, nullptr, false);
        return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>()
                                                                      : std::string();
    };

    const std::string token = field(call("POST", "/v1/auth/anonymous", "", ""), "token");
    const std::string room =
        field(call("POST", "/v1/lobbies", R"({"name":"Sala","maxPlayers":4})", token), "id");
    const std::string allocation =
        field(call("POST", "/v1/relay/allocations", "{}", token), "allocationIdHex");

    for (std::string_view part : Parts(data, size, 8)) {
        if (part.empty()) continue;
        const uint8_t pick = static_cast<uint8_t>(part[0]);
        const ApiRoute& route = kApiRoutes[(pick & 0x7f) % std::size(kApiRoutes)];
        std::string body(part.substr(1));
        std::string param =
            std::string(route.path).find("/allocations/") != std::string::npos ? allocation : room;
        if (pick & 0x80) {
            const size_t nl = body.find('\n');
            param = body.substr(0, nl);
            body = nl == std::string::npos ? "" : body.substr(nl + 1);
        }
        std::string path = route.path;
        for (size_t at = 0; (at = path.find("{}", at)) != std::string::npos; at += param.size())
            path.replace(at, 2, param);
        call(route.method, path, std::move(body), token);
    }
    return 0;
}

}  // namespace boleia::fuzz

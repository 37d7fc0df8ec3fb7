// The HTTP front of the services: an event-driven HTTP/1.1 server (Boost.Beast on Asio)
// that holds thousands of open connections on a few threads. Every phase of a
// connection has its own deadline (header, body, idle keep-alive, writing the answer),
// each source address may hold only so many connections, and a body over the cap is
// answered as soon as its header says so. Routes map to handlers that run on the I/O
// threads, so a handler should not block for long.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/errors.h"
#include "services/metrics.h"

namespace boleia::services::http {

struct Request {
    std::string method;               // "GET", "POST", "DELETE", ...
    std::string path;                 // as sent, still percent-encoded, without the query
    std::vector<std::string> params;  // the route's {} segments, percent-decoded, in order
    std::string body;
    std::string authorization;  // the Authorization header; "" when absent
    std::string remoteAddr;     // "127.0.0.1"
    uint32_t remoteIpv4 = 0;    // the same, host order
};

struct Response {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
};

using Handler = std::function<void(const Request&, Response&)>;

// Routes by method and path pattern: "/v1/lobbies/{}/join" has one parameter segment.
// Paths are split at "/" before any percent-decoding, so "%2F" inside a segment stays
// part of that segment's value.
class Router {
public:
    void Add(std::string method, const std::string& pattern, Handler handler);
    // The handler for the request, with req->params filled; null when no route matches.
    // False in *malformed when the path has a broken percent-escape.
    const Handler* Find(Request* req, bool* malformed) const;

private:
    struct Route {
        std::string method;
        std::vector<std::string> segments;  // "{}" = parameter
        Handler handler;
    };
    std::vector<Route> routes_;
};

// Splits "/a/b%2Fc" into {"a", "b/c"}; false on a broken escape ("%4", "%zz").
bool SplitPath(const std::string& path, std::vector<std::string>* segments);

struct FrontOptions {
    std::string bindAddress = "127.0.0.1";
    int port = 0;                       // 0 = any free port
    int threads = 4;                    // I/O threads that also run the handlers
    int headerTimeoutMs = 10'000;       // first byte of a request to the end of its header
    int bodyTimeoutMs = 10'000;         // end of the header to the end of the body
    int idleTimeoutMs = 30'000;         // a kept-alive connection waiting for its next request
    int writeTimeoutMs = 10'000;        // sending one answer
    int maxConnectionsPerAddress = 64;  // open connections one source address may hold
    int maxConnections = 10'000;        // open connections in all
    int acceptBacklog = 1024;           // connections the kernel queues before we accept
    size_t maxBodyBytes = 64 * 1024;    // larger bodies get 413 without being read
    size_t maxHeaderBytes = 16 * 1024;  // larger headers get 431 and the connection closes
};

// Writes the body of a refusal the front makes on its own (no route, body too large,
// malformed request, too many connections): the API's JSON error form. The front counts
// each refusal in the metrics under its code.
using ErrorWriter = std::function<void(const ServiceError&, Response&)>;

class Front {
public:
    Front(FrontOptions options, Router router, ErrorWriter writeError, Metrics* metrics);
    ~Front();
    Front(const Front&) = delete;
    Front& operator=(const Front&) = delete;

    bool Start(std::string* error);  // binds and listens; returns once connections are taken
    void Stop();                     // closes every connection; the port is free afterwards
    int Port() const;
    size_t OpenConnections() const;

    struct Impl;  // the listener and its connections, in http_front.cpp

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace boleia::services::http

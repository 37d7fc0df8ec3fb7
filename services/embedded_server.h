// EmbeddedServer: the services inside the game's own process, on free loopback ports,
// for online play on one machine with nothing set up.
#pragma once

#include <memory>
#include <string>

#include "services/server.h"

namespace boleia::services {

class EmbeddedServer {
public:
    // Loopback, every port picked free, in-memory state, a signing secret per run,
    // warnings only in the log.
    static ServerOptions DefaultOptions();

    explicit EmbeddedServer(ServerOptions options = DefaultOptions());
    ~EmbeddedServer();

    bool Start(std::string* error);
    void Stop();
    bool Running() const;

    std::string BaseUrl() const;  // e.g. "http://127.0.0.1:40123"
    int HttpPort() const;
    int RelayPort() const;        // plain ("udp") endpoint
    int RelaySecurePort() const;  // encrypted ("dtls") endpoint
    Server& Instance() { return *server_; }

private:
    std::unique_ptr<Server> server_;
};

}  // namespace boleia::services

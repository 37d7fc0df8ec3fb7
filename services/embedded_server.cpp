// The services started inside another process on loopback.
#include "services/embedded_server.h"

namespace boleia::services {

// Runs a Server inside the calling process by passing calls straight on to it, adding only
// loopback defaults and a stop on destruction.
ServerOptions EmbeddedServer::DefaultOptions() {
    ServerOptions o;
    o.bindAddress = "127.0.0.1";
    // Port 0 has the system pick a free port, so callers read the real numbers from the getters
    // after Start.
    o.httpPort = 0;
    o.relayPort = 0;
    o.relaySecurePort = 0;
    o.logLevel = LogLevel::Warning;
    o.httpThreads = 2;
    return o;
}

EmbeddedServer::EmbeddedServer(ServerOptions options)
    : server_(std::make_unique<Server>(std::move(options))) {}

EmbeddedServer::~EmbeddedServer() {
    // Also runs when the owner has already called Stop, so Server::Stop must bear a second call.
    Stop();
}

bool EmbeddedServer::Start(std::string* error) {
    return server_->Start(error);
}
void EmbeddedServer::Stop() {
    server_->Stop();
}
bool EmbeddedServer::Running() const {
    return server_->Running();
}
std::string EmbeddedServer::BaseUrl() const {
    return server_->BaseUrl();
}
int EmbeddedServer::HttpPort() const {
    return server_->HttpPort();
}
int EmbeddedServer::RelayPort() const {
    return server_->RelayPort();
}
int EmbeddedServer::RelaySecurePort() const {
    return server_->RelaySecurePort();
}

}  // namespace boleia::services

// Carries ENet's datagrams through the services' relay over loopback sockets.
#include "platform/net/relay_shim.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/core/log.h"
#include "services/relay_client.h"

namespace boleia::net::detail {

namespace {
constexpr size_t kMaxDatagram = 2048;
// The relay frees a host's allocation after 60 s of silence; a host alone sends nothing.
constexpr auto kHostPingEvery = std::chrono::seconds(5);
// A relay that has said nothing for kQuietAfter is asked (a ping, which it answers, every
// kQuietPingEvery); one that stays silent for kGoneAfter and kGonePings pings has gone away (its
// process ended or lost our allocation): the link closes and the transport reports the failure.
// Peers send ENet pings every 0.5 s and a host alone pings every 5 s, so a live relay is never
// quiet this long.
constexpr auto kQuietAfter = std::chrono::seconds(3);
constexpr auto kQuietPingEvery = std::chrono::seconds(1);
constexpr auto kGoneAfter = std::chrono::seconds(10);
constexpr int kGonePings = 5;

int OpenLoopbackSocket(uint16_t* port) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    *port = ntohs(a.sin_port);
    return fd;
}

services::RelayClientConfig ConfigOf(const RelayServerData& d) {
    services::RelayClientConfig c;
    c.host = d.address;
    c.port = d.port;
    c.secure = d.isSecure;
    c.allocationId = d.allocationId;
    c.key = d.key;
    c.connectionData = d.connectionData;
    return c;
}
}  // namespace

RelayShim::RelayShim() = default;

RelayShim::~RelayShim() {
    for (auto& [index, link] : links_)
        if (link.fd >= 0) close(link.fd);
}

bool RelayShim::StartHost(const RelayServerData& data, uint16_t enetPort, int timeoutMs,
                          std::string* error) {
    host_ = true;
    enet_.sin_family = AF_INET;
    enet_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    enet_.sin_port = htons(enetPort);
    relay_ = std::make_unique<services::RelayClient>(ConfigOf(data));
    if (!relay_->Bind(timeoutMs, error)) return false;
    if (relay_->Index() != 0) {
        *error = "the allocation is not a host allocation";
        return false;
    }
    lastSend_ = lastHeard_ = std::chrono::steady_clock::now();
    return true;
}

bool RelayShim::StartClient(const RelayServerData& data, uint16_t enetPort, int timeoutMs,
                            uint16_t* serverPort, std::string* error) {
    host_ = false;
    enet_.sin_family = AF_INET;
    enet_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    enet_.sin_port = htons(enetPort);
    relay_ = std::make_unique<services::RelayClient>(ConfigOf(data));
    if (!relay_->Bind(timeoutMs, error)) return false;
    Link* link = OpenLink(0);
    if (!link) {
        *error = "no loopback socket for the relay link";
        return false;
    }
    *serverPort = link->port;
    lastSend_ = lastHeard_ = std::chrono::steady_clock::now();
    return true;
}

RelayShim::Link* RelayShim::OpenLink(uint16_t relayIndex) {
    auto it = links_.find(relayIndex);
    if (it != links_.end()) return &it->second;
    Link link;
    link.fd = OpenLoopbackSocket(&link.port);
    if (link.fd < 0) return nullptr;
    return &(links_[relayIndex] = link);
}

void RelayShim::CloseLink(uint16_t relayIndex) {
    auto it = links_.find(relayIndex);
    if (it == links_.end()) return;
    leftPorts_.push_back(it->second.port);
    close(it->second.fd);
    links_.erase(it);
}

void RelayShim::PumpInbound() {
    if (!relay_ || closed_) return;
    services::RelayEvent ev;
    for (int budget = 4096; budget > 0 && relay_->Receive(&ev, 0); --budget) {
        lastHeard_ = std::chrono::steady_clock::now();
        unansweredPings_ = 0;
        switch (ev.type) {
            case services::RelayEvent::Type::Data: {
                // A host hears clients by index; a client hears only the host (index 0).
                if (!host_ && ev.peer != 0) break;
                Link* link = OpenLink(host_ ? ev.peer : 0);
                if (!link) break;
                sendto(link->fd, ev.payload.data(), ev.payload.size(), 0,
                       reinterpret_cast<const sockaddr*>(&enet_), sizeof enet_);
                break;
            }
            case services::RelayEvent::Type::PeerJoined:
                if (host_) OpenLink(ev.peer);
                break;
            case services::RelayEvent::Type::PeerLeft:
                if (host_) CloseLink(ev.peer);
                break;
            case services::RelayEvent::Type::Closed:
                closed_ = true;
                closedReason_ = ev.reason;
                return;
            case services::RelayEvent::Type::Pong:
                break;
        }
    }
}

void RelayShim::PumpOutbound() {
    if (!relay_ || closed_) return;
    uint8_t buf[kMaxDatagram];
    for (auto& [index, link] : links_) {
        for (;;) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n =
                recvfrom(link.fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 0) break;
            // Only our own ENet socket may speak through the link.
            if (from.sin_port != enet_.sin_port || from.sin_addr.s_addr != enet_.sin_addr.s_addr)
                continue;
            relay_->SendTo(host_ ? index : 0, buf, size_t(n));
            lastSend_ = std::chrono::steady_clock::now();
        }
    }
    const auto now = std::chrono::steady_clock::now();
    const bool quiet = now - lastHeard_ > kQuietAfter && now - lastPing_ > kQuietPingEvery;
    if (quiet || (host_ && now - lastSend_ > kHostPingEvery)) {
        relay_->Ping(0);
        lastSend_ = lastPing_ = now;
        if (quiet) ++unansweredPings_;
    }
}

void RelayShim::CheckRelayAnswers() {
    if (!relay_ || closed_) return;
    // Counted in pings, not only in time: a main thread that stood still for a while (a scene
    // loading) has sent nothing, so the relay's silence meanwhile says nothing about it.
    const auto now = std::chrono::steady_clock::now();
    if (unansweredPings_ < kGonePings || now - lastHeard_ < kGoneAfter) return;
    Log::Warning(
        "[TRANSPORT] the relay did not answer " + std::to_string(unansweredPings_) + " pings in " +
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now - lastHeard_).count()) +
        " s");
    closed_ = true;
    silent_ = true;
}

void RelayShim::Leave() {
    if (relay_ && !closed_) relay_->Leave();
    closed_ = true;
}

std::vector<uint16_t> RelayShim::TakeLeftPorts() {
    std::vector<uint16_t> out;
    out.swap(leftPorts_);
    return out;
}

std::string RelayShim::ClosedReason() const {
    if (silent_) return "the relay stopped answering";
    return services::RelayReasonText(closedReason_);
}

}  // namespace boleia::net::detail

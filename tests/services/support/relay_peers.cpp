// Test support: raw UDP sockets and a bind flood against the relay.
#include "support/relay_peers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "services/relay_protocol.h"

namespace boleia::services::testing {

UdpSocket::UdpSocket(const char* address) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    inet_pton(AF_INET, address, &sa.sin_addr);
    bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
}

UdpSocket::~UdpSocket() {
    if (fd_ >= 0) close(fd_);
}

bool UdpSocket::SendTo(int port, const Bytes& datagram) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to),
                  sizeof to) == static_cast<ssize_t>(datagram.size());
}

// Each call takes one datagram and sizes out to fit it; whatever lies beyond 4096 bytes is cut
// off. An empty datagram gives true with an empty out.
bool UdpSocket::Receive(Bytes* out, int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    out->resize(4096);
    ssize_t n = recv(fd_, out->data(), out->size(), 0);
    if (n < 0) return false;
    out->resize(static_cast<size_t>(n));
    return true;
}

// The constructor binds port 0, so the kernel chose the port and the socket has to be asked for
// it.
int UdpSocket::Port() const {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
    return ntohs(sa.sin_port);
}

BindFlood::BindFlood(int relayPort, bool secure) : relayPort_(relayPort), secure_(secure) {
    thread_ = std::thread([this] { Run(); });
}

BindFlood::~BindFlood() {
    Stop();
}

// Can be called more than once: the destructor calls it again after an explicit Stop, and the
// thread is then no longer joinable.
void BindFlood::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void BindFlood::Run() {
    // One socket only ever gets cookies; the other gets a cookie for each of a batch of
    // made-up ids (loopback keeps the answers in order) and sends every bind again with
    // its cookie.
    // From another host than the players' (127.0.0.1): the relay budgets by address.
    UdpSocket blast("127.0.0.2"), prover("127.0.0.2");
    const Bytes key(relay::kKeyBytes, 9), conn(relay::kConnectionDataBytes, 8),
        pub(relay::kKxKeyBytes, 7);
    const Bytes* peerKey = secure_ ? &pub : nullptr;
    uint64_t n = 0;
    Bytes answer;
    while (!stop_) {
        for (int i = 0; i < 64; ++i) {
            blast.SendTo(relayPort_, relay::EncodeBind(RandomBytes(relay::kAllocationIdBytes), conn,
                                                       ++n, key, peerKey));
            ++sent_;
        }
        // Empties the socket without waiting, so that unread cookies do not fill its receive
        // buffer.
        while (blast.Receive(&answer, 0)) {
        }
        std::vector<Bytes> ids;
        for (int i = 0; i < 16; ++i) {
            ids.push_back(RandomBytes(relay::kAllocationIdBytes));
            prover.SendTo(relayPort_, relay::EncodeBind(ids.back(), conn, ++n, key, peerKey));
            ++sent_;
        }
        // i moves on only when a cookie is echoed. Other datagrams are skipped, and 20 ms of
        // silence ends the batch, leaving its remaining ids without an echo.
        for (size_t i = 0; i < ids.size() && prover.Receive(&answer, 20);) {
            if (answer.size() != 1 + relay::kCookieBytes || answer[0] != relay::kCookie) continue;
            const Bytes cookie(answer.begin() + 1, answer.end());
            prover.SendTo(relayPort_, relay::EncodeBind(ids[i++], conn, ++n, key, peerKey, cookie));
            ++sent_;
            ++echoed_;
        }
    }
}

}  // namespace boleia::services::testing

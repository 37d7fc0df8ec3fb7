// Peer side of the relay protocol over a non-blocking UDP socket.
#include "services/relay_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "services/relay_protocol.h"

namespace boleia::services {

using namespace relay;

// Runs one peer's side of the relay protocol over a single connected UDP socket. Binding comes
// first: it opens the socket, trades a cookie with the relay, and on the secure endpoint derives
// session keys that later frames depend on. After that, outgoing frames pass through one gate that
// requires a bound link and seals them if needed, while incoming datagrams are opened, decoded and
// returned as events. Leaving, or hearing that the relay closed the link, shuts that gate until
// the next successful bind.
const char* RelayReasonText(uint8_t reason) {
    switch (reason) {
        case kMalformed:
            return "malformed bind";
        case kUnknownAllocation:
            return "unknown allocation";
        case kBadHmac:
            return "bad HMAC";
        case kReplay:
            return "replayed bind";
        case kFull:
            return "allocation full";
        case kTimedOut:
            return "timed out";
        case kAllocationFreed:
            return "allocation freed";
        case kLeft:
            return "left";
        default:
            return "unknown reason";
    }
}

// libsodium has to be initialised before Bind generates keys.
RelayClient::RelayClient(RelayClientConfig config) : config_(std::move(config)) {
    EnsureSodium();
}

// Closing the socket sends nothing to the relay; call Leave first if it should hear of the
// departure.
RelayClient::~RelayClient() {
    if (fd_ >= 0) close(fd_);
}

// Gives 0 while the socket is not open or when its address cannot be read.
int RelayClient::LocalPort() const {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (fd_ < 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
    return ntohs(sa.sin_port);
}

// Needs no destination because Open connects the socket. True means the kernel took the whole
// datagram, not that the relay received it.
bool RelayClient::SendRaw(const Bytes& datagram) {
    return send(fd_, datagram.data(), datagram.size(), 0) == static_cast<ssize_t>(datagram.size());
}

bool RelayClient::Open(std::string* error) {
    // An open socket is kept, so binding again goes out from the same local port.
    if (fd_ >= 0) return true;
    {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<uint16_t>(config_.port));
        if (inet_pton(AF_INET, config_.host.c_str(), &sa.sin_addr) != 1) {
            *error = "relay address \"" + config_.host + "\" is not an IPv4 address";
            return false;
        }
        // Receive calls recv before it polls, so the socket must not block when its queue is
        // empty.
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        // Asks for 4 MiB (4 * 1,048,576 bytes) so bursts can queue between reads. The kernel may
        // grant less, and the result is not checked.
        int size = 4 << 20;
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        // Connecting a UDP socket exchanges no packets: it fixes the destination for send and
        // makes the kernel pass up only datagrams from that address.
        if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
            *error = std::string("relay socket: ") + std::strerror(errno);
            return false;
        }
    }
    return true;
}

// Takes the next datagram from the queue Bind and Receive also read, without opening or decoding
// it. An empty datagram counts as success and leaves out empty.
bool RelayClient::ReceiveRaw(Bytes* out, int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    if (fd_ < 0 || poll(&p, 1, timeoutMs) <= 0) return false;
    out->resize(kMaxDatagram);
    ssize_t n = recv(fd_, out->data(), out->size(), 0);
    if (n < 0) return false;
    out->resize(static_cast<size_t>(n));
    return true;
}

// Each attempt sends a bind with a fresh nonce and waits for its share of the timeout. Index, keys
// and bound state change only on success, so a failed rebind leaves the earlier ones in place.
bool RelayClient::Bind(int timeoutMs, std::string* error) {
    if (!Open(error)) return false;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // The relay answers a bind without its cookie with COOKIE; the bind then goes again at
    // once with the cookie. A few rounds allow for a cookie that aged on the way.
    Bytes cookie;
    // Counted over all attempts together: four cookies are answered, later ones ignored. The
    // cookie itself also carries over, so a second attempt starts with it.
    int cookieRounds = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Microseconds since the epoch: grows across restarts of the same allocation.
        uint64_t nonce =
            static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count());
        // The relay refuses a nonce that is not above the last one it accepted, so this still
        // moves up if the wall clock stands still or steps back.
        if (nonce <= lastNonce_) nonce = lastNonce_ + 1;
        lastNonce_ = nonce;
        uint8_t pk[crypto_kx_PUBLICKEYBYTES], sk[crypto_kx_SECRETKEYBYTES];
        if (config_.secure) crypto_kx_keypair(pk, sk);
        const Bytes pub(pk, pk + (config_.secure ? sizeof pk : 0));
        // Captures by reference, so a call made after a cookie arrives includes that cookie.
        auto request = [&] {
            return EncodeBind(config_.allocationId, config_.connectionData, nonce, config_.key,
                              config_.secure ? &pub : nullptr, cookie);
        };
        SendRaw(request());
        // With timeoutMs 3000 each attempt gets 1001 ms and the third is cut off at the overall
        // deadline. The extra 1 keeps very short timeouts from giving an attempt no time.
        const auto attemptEnd =
            std::min(deadline, Clock::now() + std::chrono::milliseconds(timeoutMs / 3 + 1));
        uint8_t buf[kMaxDatagram];
        while (Clock::now() < attemptEnd) {
            int wait = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(attemptEnd - Clock::now())
                    .count());
            pollfd p{fd_, POLLIN, 0};
            // At least 1 ms: a remainder rounded down to 0 would spin, and a negative one would
            // make poll wait forever.
            if (poll(&p, 1, std::max(wait, 1)) <= 0) continue;
            ssize_t n = recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) continue;
            if (buf[0] == kCookie && n == 1 + static_cast<ssize_t>(kCookieBytes)) {
                if (++cookieRounds > 4)
                    continue;  // someone else's cookies: let the attempt run out
                cookie.assign(buf + 1, buf + n);
                SendRaw(request());  // same nonce: the relay has not used it up
                continue;
            }
            if (buf[0] == kRefused && n == 2) {
                *error = std::string("relay refused the bind: ") + RelayReasonText(buf[1]);
                sodium_memzero(sk, sizeof sk);
                return false;
            }
            if (buf[0] != kBindOk) continue;
            if (!config_.secure) {
                if (n != 3) continue;
                index_ = GetU16(buf + 1);
                bound_ = true;
                return true;
            }
            if (n != 3 + kKxKeyBytes + kHmacBytes) continue;
            const uint16_t index = GetU16(buf + 1);
            std::span<const uint8_t> relayPk(buf + 3, kKxKeyBytes);
            // The MAC covers this attempt's public key and nonce, so a late answer to an earlier
            // attempt does not pass.
            Bytes input = HelloOkMacInput(index, relayPk, {pk, sizeof pk}, nonce);
            if (!HmacValid(config_.key, input, {buf + 3 + kKxKeyBytes, kHmacBytes}))
                continue;  // not our relay: keep waiting
            auto keys = std::make_unique<SecureKeys>();
            if (crypto_kx_client_session_keys(keys->rx, keys->tx, pk, sk, relayPk.data()) != 0)
                continue;
            sodium_memzero(sk, sizeof sk);
            keys_ = std::move(keys);
            index_ = index;
            bound_ = true;
            return true;
        }
        sodium_memzero(sk, sizeof sk);
        if (Clock::now() >= deadline) break;
    }
    *error = "relay did not answer the bind";
    return false;
}

// On the secure endpoint bound_ becomes true only after keys_ is set, so a bound client has keys
// to seal with.
bool RelayClient::SendFrame(const Bytes& frame) {
    if (!bound_) return false;
    if (config_.secure) return SendRaw(Seal(*keys_, frame));
    return SendRaw(frame);
}

bool RelayClient::SendTo(uint16_t peer, const uint8_t* data, size_t size) {
    if (size > kMaxPayload) return false;
    return SendFrame(FrameU16(kData, peer, {data, size}));
}

bool RelayClient::SendToAll(const uint8_t* data, size_t size) {
    if (size > kMaxPayload) return false;
    return SendFrame(Frame(kDataAll, {data, size}));
}

bool RelayClient::Ping(uint64_t token) {
    Bytes f{kPing};
    PutU64(f, token);
    return SendFrame(f);
}

bool RelayClient::Leave() {
    bool ok = SendFrame(Frame(kLeave));
    // Cleared after sending, since SendFrame refuses once the client is unbound.
    bound_ = false;
    return ok;
}

// Writes only the fields that belong to the event's type; a reused RelayEvent keeps old values in
// the others.
bool RelayClient::Decode(const uint8_t* d, size_t n, RelayEvent* out) {
    if (n == 0) return false;
    switch (d[0]) {
        case kData:
            // One type byte and a two-byte index come first: 13 bytes carry a payload of 10, and
            // exactly 3 an empty one.
            if (n < 3) return false;
            out->type = RelayEvent::Type::Data;
            out->peer = GetU16(d + 1);
            out->payload.assign(d + 3, d + n);
            return true;
        case kPeerJoined:
        case kPeerLeft:
            if (n != 3) return false;
            out->type =
                d[0] == kPeerJoined ? RelayEvent::Type::PeerJoined : RelayEvent::Type::PeerLeft;
            out->peer = GetU16(d + 1);
            return true;
        case kClosed:
            if (n != 2) return false;
            out->type = RelayEvent::Type::Closed;
            out->reason = d[1];
            // Further sends fail until Bind succeeds again.
            bound_ = false;
            return true;
        case kPong:
            // The type byte plus the 8-byte token, handed back undecoded in payload.
            if (n != 9) return false;
            out->type = RelayEvent::Type::Pong;
            out->payload.assign(d + 1, d + n);
            return true;
        default:
            return false;
    }
}

bool RelayClient::Receive(RelayEvent* out, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    uint8_t buf[kMaxDatagram];
    for (;;) {
        // Reads before looking at the clock, so a timeout of 0 still returns an event that is
        // already queued.
        ssize_t n = recv(fd_, buf, sizeof buf, 0);
        if (n > 0) {
            if (config_.secure) {
                if (!keys_) continue;
                auto plain = relay::Open(*keys_, {buf, static_cast<size_t>(n)});
                if (plain && Decode(plain->data(), plain->size(), out)) return true;
            } else if (Decode(buf, static_cast<size_t>(n), out)) {
                return true;
            }
            continue;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd_, POLLIN, 0};
        // The result is not needed: the next recv shows whether something came, and the deadline
        // check ends the loop if not.
        poll(&p, 1, static_cast<int>(left));
    }
}

}  // namespace boleia::services

// Relay datagram loop: binds (HMAC, nonce), key exchange for the encrypted endpoint,
// forwarding host <-> clients, host fan-out, idle drops.
#include "services/relay_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "services/errors.h"
#include "services/log.h"
#include "services/relay_protocol.h"

namespace boleia::services {

using namespace relay;

struct RelayServer::Peer {
    Endpoint ep = Endpoint::Plain;
    sockaddr_in addr{};
    std::string allocationId;
    uint16_t index = 0;
    int64_t lastSeenMs = 0;
    std::unique_ptr<SecureKeys> keys;  // encrypted endpoint only
};

struct RelayServer::Session {
    std::string hostAllocationId;
    int maxConnections = 0;
    int64_t createdMs = 0;
    std::optional<Peer> host;
    std::map<uint16_t, Peer> clients;
    std::unordered_map<std::string, uint64_t> lastNonce;  // per allocation id
};

namespace {

uint64_t AddressKey(uint8_t ep, const sockaddr_in& a) {
    return (uint64_t{ep} << 48) | (uint64_t{ntohs(a.sin_port)} << 32) |
           uint64_t{ntohl(a.sin_addr.s_addr)};
}

bool OpenSocket(const std::string& address, int port, int* fd, int* boundPort, std::string* error) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) {
        *error = "relay bind address \"" + address + "\" is not an IPv4 address";
        return false;
    }
    *fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (*fd < 0) {
        *error = std::string("relay socket: ") + std::strerror(errno);
        return false;
    }
    int size = 4 << 20;  // bursts of fan-out must not overflow the default buffers
    setsockopt(*fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    setsockopt(*fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    if (bind(*fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        *error = "relay cannot bind " + address + ":" + std::to_string(port) + ": " +
                 std::strerror(errno);
        close(*fd);
        *fd = -1;
        return false;
    }
    socklen_t len = sizeof sa;
    getsockname(*fd, reinterpret_cast<sockaddr*>(&sa), &len);
    *boundPort = ntohs(sa.sin_port);
    return true;
}

}  // namespace

RelayServer::RelayServer(Store& store, const Clock& clock, Metrics& metrics, std::string instanceId,
                         RelayOptions options)
    : store_(store),
      clock_(clock),
      metrics_(metrics),
      instanceId_(std::move(instanceId)),
      options_(std::move(options)) {
    EnsureSodium();
}

RelayServer::~RelayServer() {
    Stop();
}

bool RelayServer::Start(std::string* error) {
    if (!OpenSocket(options_.bindAddress, options_.port, &fds_[0], &port_, error)) return false;
    if (!OpenSocket(options_.bindAddress, options_.securePort, &fds_[1], &securePort_, error)) {
        close(fds_[0]);
        fds_[0] = -1;
        return false;
    }
    running_ = true;
    thread_ = std::thread([this] { Loop(); });
    return true;
}

void RelayServer::Stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
    for (int& fd : fds_) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

void RelayServer::AddAllocation(const Allocation& host) {
    std::lock_guard lock(mutex_);
    auto s = std::make_unique<Session>();
    s->hostAllocationId = host.id;
    s->maxConnections = host.maxConnections;
    s->createdMs = clock_.NowMs();
    sessions_[host.id] = std::move(s);
}

size_t RelayServer::AllocationCount() const {
    std::lock_guard lock(mutex_);
    return sessions_.size();
}

void RelayServer::Loop() {
    using Steady = std::chrono::steady_clock;
    auto nextMaintenance = Steady::now();
    uint8_t buf[kMaxDatagram + 1];
    while (running_) {
        pollfd pfds[2] = {{fds_[0], POLLIN, 0}, {fds_[1], POLLIN, 0}};
        poll(pfds, 2, 50);
        for (int i = 0; i < 2; ++i) {
            if (!(pfds[i].revents & POLLIN)) continue;
            for (int n = 0; n < 256; ++n) {  // drain a burst, then look at the other socket
                sockaddr_in from{};
                socklen_t len = sizeof from;
                ssize_t got =
                    recvfrom(fds_[i], buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
                if (got < 0) break;
                metrics_.relayDatagramsIn.fetch_add(1, std::memory_order_relaxed);
                metrics_.relayBytesIn.fetch_add(static_cast<uint64_t>(got),
                                                std::memory_order_relaxed);
                if (len != sizeof from || from.sin_family != AF_INET) continue;
                std::lock_guard lock(mutex_);
                try {
                    OnDatagram(static_cast<Endpoint>(i), &from, buf, static_cast<size_t>(got));
                } catch (const ServiceError& e) {  // the store failed during a bind
                    metrics_.CountError("relay_" + e.Code());
                }
            }
        }
        if (Steady::now() >= nextMaintenance) {
            nextMaintenance =
                Steady::now() + std::chrono::milliseconds(options_.maintenanceIntervalMs);
            try {
                RunMaintenance();
            } catch (const ServiceError& e) {
                metrics_.CountError("relay_" + e.Code());
            }
        }
    }
}

void RelayServer::Send(const Peer& to, const uint8_t* data, size_t size) {
    ssize_t sent = sendto(fds_[static_cast<int>(to.ep)], data, size, 0,
                          reinterpret_cast<const sockaddr*>(&to.addr), sizeof to.addr);
    if (sent < 0) {
        metrics_.CountError("relay_send_failed");
        return;
    }
    metrics_.relayDatagramsOut.fetch_add(1, std::memory_order_relaxed);
    metrics_.relayBytesOut.fetch_add(size, std::memory_order_relaxed);
}

void RelayServer::Deliver(Peer& to, const uint8_t* frame, size_t size) {
    if (to.ep == Endpoint::Secure) {
        Bytes sealed = Seal(*to.keys, {frame, size});
        Send(to, sealed.data(), sealed.size());
    } else {
        Send(to, frame, size);
    }
}

void RelayServer::Refuse(Endpoint ep, const void* addr, uint8_t reason, const char* kind) {
    metrics_.CountError(kind);
    bindBackoff_.Failed(ntohl(static_cast<const sockaddr_in*>(addr)->sin_addr.s_addr));
    // Two bytes back for a bind of at least 35: no use as an amplifier.
    const uint8_t frame[2] = {kRefused, reason};
    Peer tmp;
    tmp.ep = ep;
    std::memcpy(&tmp.addr, addr, sizeof tmp.addr);
    Send(tmp, frame, sizeof frame);
}

RelayServer::Session* RelayServer::SessionOf(uint64_t addrKey, Peer** peer) {
    auto it = byAddress_.find(addrKey);
    if (it == byAddress_.end()) return nullptr;
    Session* s = it->second.first;
    const uint16_t index = it->second.second;
    if (index == kHostIndex) {
        if (!s->host) return nullptr;
        *peer = &*s->host;
    } else {
        auto c = s->clients.find(index);
        if (c == s->clients.end()) return nullptr;
        *peer = &c->second;
    }
    return s;
}

void RelayServer::OnDatagram(Endpoint ep, const void* addr, const uint8_t* data, size_t size) {
    if (size == 0 || size > kMaxDatagram) {
        metrics_.CountError("relay_malformed");
        return;
    }
    if (data[0] == kBind) {
        OnBind(ep, addr, data, size);
        return;
    }
    const auto& from = *static_cast<const sockaddr_in*>(addr);
    Peer* peer = nullptr;
    Session* s = SessionOf(AddressKey(static_cast<uint8_t>(ep), from), &peer);
    if (!s) {
        metrics_.CountError("relay_unbound");  // unbound senders are dropped without a word
        return;
    }
    if (ep == Endpoint::Secure) {
        auto plain = Open(*peer->keys, {data, size});
        if (!plain) {
            metrics_.CountError("relay_decrypt");
            return;
        }
        peer->lastSeenMs = clock_.NowMs();
        OnFrame(*s, *peer, plain->data(), plain->size());
    } else {
        peer->lastSeenMs = clock_.NowMs();
        OnFrame(*s, *peer, data, size);
    }
}

void RelayServer::OnFrame(Session& s, Peer& from, const uint8_t* data, size_t size) {
    const bool fromHost = from.index == kHostIndex;
    switch (data[0]) {
        case kData: {
            if (size < 3) break;
            const uint16_t to = GetU16(data + 1);
            Bytes out = FrameU16(kData, from.index, {data + 3, size - 3});
            if (fromHost) {
                auto c = s.clients.find(to);
                if (c == s.clients.end()) {
                    metrics_.CountError("relay_no_peer");
                    return;
                }
                Deliver(c->second, out.data(), out.size());
            } else {
                if (to != kHostIndex) {
                    metrics_.CountError("relay_forbidden");  // clients talk to the host only
                    return;
                }
                if (!s.host) {
                    metrics_.CountError("relay_no_peer");
                    return;
                }
                Deliver(*s.host, out.data(), out.size());
            }
            return;
        }
        case kDataAll: {
            if (!fromHost) {
                metrics_.CountError("relay_forbidden");
                return;
            }
            Bytes out = FrameU16(kData, kHostIndex, {data + 1, size - 1});
            for (auto& [index, c] : s.clients) Deliver(c, out.data(), out.size());
            return;
        }
        case kPing: {
            if (size != 9) break;
            Bytes pong(data, data + size);
            pong[0] = kPong;
            Deliver(from, pong.data(), pong.size());
            return;
        }
        case kLeave: {
            if (size != 1) break;
            if (fromHost)
                FreeSession(s.hostAllocationId, kLeft);
            else
                DropClient(s, from.index, kLeft);
            return;
        }
        default:
            break;
    }
    metrics_.CountError("relay_malformed");
}

void RelayServer::OnBind(Endpoint ep, const void* addr, const uint8_t* data, size_t size) {
    if (bindBackoff_.WaitMs(ntohl(static_cast<const sockaddr_in*>(addr)->sin_addr.s_addr)) > 0)
        return metrics_.CountError("relay_backed_off");  // dropped unread while it waits
    const bool secure = ep == Endpoint::Secure;
    auto req = ParseBind({data, size}, secure);
    if (!req) return Refuse(ep, addr, kMalformed, "relay_malformed");
    const std::string allocId = Hex(req->allocationId.data(), req->allocationId.size());
    auto rec = store_.allocations->Get(allocId);
    if (!rec || rec->relayInstance != instanceId_)
        return Refuse(ep, addr, kUnknownAllocation, "relay_unknown_allocation");
    if (!HmacValid(rec->key, req->signedPart, req->hmac) ||
        rec->connectionData.size() != req->connectionData.size() ||
        sodium_memcmp(rec->connectionData.data(), req->connectionData.data(),
                      rec->connectionData.size()) != 0)
        return Refuse(ep, addr, kBadHmac, "relay_bad_hmac");
    const std::string& hostId = rec->kind == AllocationKind::Host ? rec->id : rec->hostAllocationId;
    auto sit = sessions_.find(hostId);
    if (sit == sessions_.end())
        return Refuse(ep, addr, kUnknownAllocation, "relay_unknown_allocation");
    Session& s = *sit->second;
    uint64_t& last = s.lastNonce[allocId];
    if (req->nonce <= last) return Refuse(ep, addr, kReplay, "relay_replay");

    Peer peer;
    peer.ep = ep;
    std::memcpy(&peer.addr, addr, sizeof peer.addr);
    peer.allocationId = allocId;
    peer.lastSeenMs = clock_.NowMs();
    uint8_t relayPk[crypto_kx_PUBLICKEYBYTES], relaySk[crypto_kx_SECRETKEYBYTES];
    if (secure) {
        crypto_kx_keypair(relayPk, relaySk);
        peer.keys = std::make_unique<SecureKeys>();
        if (crypto_kx_server_session_keys(peer.keys->rx, peer.keys->tx, relayPk, relaySk,
                                          req->peerPublicKey.data()) != 0)
            return Refuse(ep, addr, kMalformed, "relay_malformed");
    }

    bool joined = false;
    Peer* bound = nullptr;
    if (rec->kind == AllocationKind::Host) {
        peer.index = kHostIndex;
        if (s.host) byAddress_.erase(AddressKey(static_cast<uint8_t>(s.host->ep), s.host->addr));
        s.host = std::move(peer);
        bound = &*s.host;
    } else {
        uint16_t index = 0;
        for (auto& [i, c] : s.clients)
            if (c.allocationId == allocId) index = i;
        if (index == 0) {
            if (static_cast<int>(s.clients.size()) >= s.maxConnections)
                return Refuse(ep, addr, kFull, "relay_full");
            index = 1;
            while (s.clients.count(index)) ++index;
            joined = true;
        } else {
            Peer& old = s.clients[index];
            byAddress_.erase(AddressKey(static_cast<uint8_t>(old.ep), old.addr));
        }
        peer.index = index;
        bound = &(s.clients[index] = std::move(peer));
    }
    last = req->nonce;  // only an accepted bind uses up its nonce
    byAddress_[AddressKey(static_cast<uint8_t>(ep), bound->addr)] = {&s, bound->index};

    if (secure) {
        Bytes ok = FrameU16(kBindOk, bound->index, {relayPk, sizeof relayPk});
        Bytes mac = Hmac(rec->key, HelloOkMacInput(bound->index, {relayPk, sizeof relayPk},
                                                   req->peerPublicKey, req->nonce));
        ok.insert(ok.end(), mac.begin(), mac.end());
        Send(*bound, ok.data(), ok.size());
        sodium_memzero(relaySk, sizeof relaySk);
    } else {
        Bytes ok = FrameU16(kBindOk, bound->index);
        Send(*bound, ok.data(), ok.size());
    }

    if (rec->kind == AllocationKind::Host) {
        // A host that (re)binds learns who is already there.
        for (auto& [i, c] : s.clients) {
            Bytes note = FrameU16(kPeerJoined, i);
            Deliver(*s.host, note.data(), note.size());
        }
    } else if (joined) {
        if (s.host) {
            Bytes note = FrameU16(kPeerJoined, bound->index);
            Deliver(*s.host, note.data(), note.size());
        }
        store_.allocations->Update(hostId, [&](Allocation& h) {
            bool found = false;
            for (auto& c : h.clients)
                if (c.id == allocId) found = c.bound = true;
            if (!found) h.clients.push_back({allocId, clock_.NowMs(), true});
            return Mutation::Write;
        });
    }
}

void RelayServer::DropClient(Session& s, uint16_t index, uint8_t reason) {
    auto it = s.clients.find(index);
    if (it == s.clients.end()) return;
    Peer& c = it->second;
    const uint8_t closed[2] = {kClosed, reason};
    Deliver(c, closed, sizeof closed);
    byAddress_.erase(AddressKey(static_cast<uint8_t>(c.ep), c.addr));
    const std::string allocId = c.allocationId;
    s.clients.erase(it);
    if (s.host) {
        Bytes note = FrameU16(kPeerLeft, index);
        Deliver(*s.host, note.data(), note.size());
    }
    // The client allocation is used up: coming back takes a new join (and a new nonce
    // history), so an old bind cannot be replayed into the room.
    store_.allocations->Erase(allocId);
    store_.allocations->Update(s.hostAllocationId, [&](Allocation& h) {
        std::erase_if(h.clients, [&](const ClientSlot& cs) { return cs.id == allocId; });
        return Mutation::Write;
    });
}

void RelayServer::FreeSession(const std::string& hostAllocationId, uint8_t reason) {
    auto it = sessions_.find(hostAllocationId);
    if (it == sessions_.end()) return;
    std::unique_ptr<Session> s = std::move(it->second);
    sessions_.erase(it);
    const uint8_t closed[2] = {kClosed, reason};
    for (auto& [i, c] : s->clients) {
        Deliver(c, closed, sizeof closed);
        byAddress_.erase(AddressKey(static_cast<uint8_t>(c.ep), c.addr));
    }
    if (s->host) {
        Deliver(*s->host, closed, sizeof closed);
        byAddress_.erase(AddressKey(static_cast<uint8_t>(s->host->ep), s->host->addr));
    }
    if (auto rec = store_.allocations->Get(hostAllocationId)) {
        for (const auto& c : rec->clients) store_.allocations->Erase(c.id);
        if (!rec->joinCode.empty()) store_.joinCodes->Erase(rec->joinCode);
    }
    store_.allocations->Erase(hostAllocationId);
    slog::Debug("relay: freed an allocation");
}

void RelayServer::RunMaintenance() {
    std::lock_guard lock(mutex_);
    const int64_t now = clock_.NowMs();
    std::vector<std::string> idle;
    for (auto& [id, s] : sessions_) {
        std::vector<uint16_t> quiet;
        for (auto& [i, c] : s->clients)
            if (now - c.lastSeenMs >= options_.clientIdleMs) quiet.push_back(i);
        for (uint16_t i : quiet) DropClient(*s, i, kTimedOut);
        const int64_t hostSeen = s->host ? s->host->lastSeenMs : s->createdMs;
        if (now - hostSeen >= options_.hostIdleMs) idle.push_back(id);
    }
    for (const auto& id : idle) FreeSession(id, kTimedOut);
}

}  // namespace boleia::services

// Relay datagram loop: forwarding host <-> clients, host fan-out, idle drops, and the
// store work that drops and frees cause. Binds are in relay_binds.cpp.
#include "services/relay_server.h"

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
#include "services/relay_session.h"

namespace boleia::services {

using namespace relay;

// Receives datagrams on a plain and a secure UDP socket and passes them between a session's host
// and its clients. Loop runs on its own thread: OnDatagram finds the sender through byAddress_ and
// opens sealed data, then OnFrame forwards or answers through Deliver. DropClient, FreeSession and
// CheckIdle expect mutex_ to be held by their caller, as they change the shared session maps. The
// store writes they cause are posted to worker_, and worker results that touch sessions come back
// through RunCompletions on the loop thread.
int64_t RelaySteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace {

// On success *fd and *boundPort are set; on failure *error says why and no socket opened here
// stays open.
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
    // 4 << 20 is 4 MiB. The results are not checked, since the socket still works with whatever
    // size the system grants.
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
    // With port 0 the system picks a free port, so the real one is read back from the socket.
    socklen_t len = sizeof sa;
    getsockname(*fd, reinterpret_cast<sockaddr*>(&sa), &len);
    *boundPort = ntohs(sa.sin_port);
    return true;
}

}  // namespace

// Failures in worker jobs are counted under "relay_" plus the error's code. Cookies and lookups
// have separate budgets, so using up one leaves the other untouched.
RelayServer::RelayServer(Store& store, const Clock& clock, Metrics& metrics, std::string instanceId,
                         RelayOptions options)
    : store_(store),
      clock_(clock),
      metrics_(metrics),
      instanceId_(std::move(instanceId)),
      options_(std::move(options)),
      worker_([this](const ServiceError& e) { metrics_.CountError("relay_" + e.Code()); }),
      cookieBudget_(options_.cookiesPerSender, options_.cookieBurst),
      lookupBudget_(options_.lookupsPerSender, options_.lookupBurst) {
    EnsureSodium();
}

RelayServer::~RelayServer() {
    Stop();
}

// Opens both sockets and starts the worker before the loop thread, which polls all three
// descriptors. If the second socket or the worker fails, both sockets are closed and set back to
// -1.
bool RelayServer::Start(std::string* error) {
    if (!OpenSocket(options_.bindAddress, options_.port, &fds_[0], &port_, error)) return false;
    if (!OpenSocket(options_.bindAddress, options_.securePort, &fds_[1], &securePort_, error) ||
        !worker_.Start(error)) {
        for (int& fd : fds_) {
            if (fd >= 0) close(fd);
            fd = -1;
        }
        return false;
    }
    // Records that lapse are renewed three times per life, so one late renewal is harmless.
    if (store_.recordTtlMs > 0)
        worker_.SetPeriodic(std::max<int64_t>(store_.recordTtlMs / 3, 1),
                            [this] { RenewRecords(); });
    // Must be set before the thread starts, or Loop could see false and end at once.
    running_ = true;
    thread_ = std::thread([this] { Loop(); });
    return true;
}

// The order matters: the loop thread ends first, sessions are freed while the sockets can still
// carry CLOSED, the worker then runs the queued erasures, and the sockets close last.
void RelayServer::Stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
    {
        // Peers hear at once that the relay is going, and the records go with it: a join
        // code of a stopped instance leads nowhere.
        std::lock_guard lock(mutex_);
        std::vector<std::string> ids;
        // The ids are copied because FreeSession erases from sessions_, which would invalidate
        // this iteration.
        for (const auto& [id, s] : sessions_) ids.push_back(id);
        for (const auto& id : ids) FreeSession(id, kAllocationFreed);
    }
    worker_.Stop();  // runs the erasures queued above
    for (int& fd : fds_) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

void RelayServer::AddAllocation(const Allocation& host) {
    std::lock_guard lock(mutex_);
    auto s = std::make_unique<Session>();
    s->record = host;
    // Until a host binds, CheckIdle measures the session's idle time from this moment.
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
    // The extra byte reveals oversized datagrams: recvfrom cuts them to the buffer, so anything
    // above 2048 arrives as 2049 and OnDatagram drops it.
    uint8_t buf[kMaxDatagram + 1];
    while (running_) {
        pollfd pfds[3] = {
            {fds_[0], POLLIN, 0}, {fds_[1], POLLIN, 0}, {worker_.WakeFd(), POLLIN, 0}};
        // The 50 ms limit bounds how long Stop waits for a quiet loop and how late maintenance can
        // start.
        poll(pfds, 3, 50);
        if (pfds[2].revents & POLLIN) RunCompletions();
        for (int i = 0; i < 2; ++i) {
            if (!(pfds[i].revents & POLLIN)) continue;
            // Held for the whole burst, so other users of mutex_ may wait for up to 256 datagrams.
            std::lock_guard lock(mutex_);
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
                OnDatagram(static_cast<Endpoint>(i), from, buf, static_cast<size_t>(got));
            }
        }
        if (Steady::now() >= nextMaintenance) {
            nextMaintenance =
                Steady::now() + std::chrono::milliseconds(options_.maintenanceIntervalMs);
            std::lock_guard lock(mutex_);
            CheckIdle();
        }
    }
}

// The completions are taken before locking and run with mutex_ held, so a callback such as the one
// from RenewRecords calls FreeSession without locking.
void RelayServer::RunCompletions() {
    auto done = worker_.TakeCompletions();
    if (done.empty()) return;
    std::lock_guard lock(mutex_);
    for (auto& then : done) then();
}

// The sockets are non-blocking, so a full send buffer loses the datagram and counts an error
// instead of stalling the loop. Nothing is retried.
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

// Takes a plain frame and seals it for secure peers, whose keys must be set by then. Each call
// uses up one send counter, so a frame for several clients is sealed separately for each.
void RelayServer::Deliver(Peer& to, const uint8_t* frame, size_t size) {
    if (to.ep == Endpoint::Secure) {
        Bytes sealed = Seal(*to.keys, {frame, size});
        Send(to, sealed.data(), sealed.size());
    } else {
        Send(to, frame, size);
    }
}

// addr must point to a sockaddr_in. The frame goes through Send, not Deliver, so it is unsealed
// even on the secure endpoint, where a refused sender has no keys to open it with. The failure
// also counts against the IPv4 address in bindBackoff_, in host byte order.
void RelayServer::Refuse(Endpoint ep, const void* addr, uint8_t reason, const char* kind) {
    metrics_.CountError(kind);
    bindBackoff_.Failed(ntohl(static_cast<const sockaddr_in*>(addr)->sin_addr.s_addr));
    // Only to a sender that echoed its cookie, and two bytes back for a bind of at least
    // 76: no use as an amplifier.
    const uint8_t frame[2] = {kRefused, reason};
    Peer tmp;
    tmp.ep = ep;
    std::memcpy(&tmp.addr, addr, sizeof tmp.addr);
    Send(tmp, frame, sizeof frame);
}

// byAddress_ holds raw session pointers, so whatever removes a peer or session must erase its
// address entry too, as DropClient and FreeSession do. *peer is set only when a session is
// returned, and it points into that session.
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

void RelayServer::OnDatagram(Endpoint ep, const sockaddr_in& from, const uint8_t* data,
                             size_t size) {
    if (size == 0 || size > kMaxDatagram) {
        metrics_.CountError("relay_malformed");
        return;
    }
    // Binds are handled before the address lookup because a first bind comes from an address not
    // yet known. They are unsealed on both endpoints.
    if (data[0] == kBind) {
        OnBind(ep, from, data, size);
        return;
    }
    Peer* peer = nullptr;
    Session* s = SessionOf(RelayAddressKey(static_cast<uint8_t>(ep), from), &peer);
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
        // Set only after Open succeeds, so forged or replayed datagrams cannot keep a secure peer
        // from timing out.
        peer->lastSeenMs = clock_.NowMs();
        OnFrame(*s, *peer, plain->data(), plain->size());
    } else {
        peer->lastSeenMs = clock_.NowMs();
        OnFrame(*s, *peer, data, size);
    }
}

// Cases that return have dealt with the frame; those that break, like unknown types, end at the
// malformed count. The type byte is data[0] for plain and opened frames alike.
void RelayServer::OnFrame(Session& s, Peer& from, const uint8_t* data, size_t size) {
    if (size == 0) {  // a sealed datagram may open to nothing
        metrics_.CountError("relay_malformed");
        return;
    }
    const bool fromHost = from.index == kHostIndex;
    switch (data[0]) {
        case kData: {
            if (size < 3) break;
            const uint16_t to = GetU16(data + 1);
            // The destination index is replaced by the sender's. When client 3 sends 10 00 00 and
            // a payload, the host receives 10 03 00 and the same payload.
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
            // Clients get an ordinary DATA frame from index 0, two bytes longer than the DATA_ALL
            // it came from. It is built once and shared by the whole loop.
            Bytes out = FrameU16(kData, kHostIndex, {data + 1, size - 1});
            for (auto& [index, c] : s.clients) Deliver(c, out.data(), out.size());
            return;
        }
        case kPing: {
            // One type byte and an 8-byte token, which goes back unchanged.
            if (size != 9) break;
            Bytes pong(data, data + size);
            pong[0] = kPong;
            Deliver(from, pong.data(), pong.size());
            return;
        }
        case kLeave: {
            if (size != 1) break;
            // Both calls destroy the sender's Peer, and FreeSession the session as well, so s and
            // from must not be used afterwards.
            if (fromHost)
                FreeSession(s.record.id, kLeft);
            else
                DropClient(s, from.index, kLeft);
            return;
        }
        default:
            break;
    }
    metrics_.CountError("relay_malformed");
}

// Does nothing for an unknown index. CLOSED is sent and the address entry erased while c is still
// valid; the allocation id is copied because erasing the client destroys it.
void RelayServer::DropClient(Session& s, uint16_t index, uint8_t reason) {
    auto it = s.clients.find(index);
    if (it == s.clients.end()) return;
    Peer& c = it->second;
    const uint8_t closed[2] = {kClosed, reason};
    Deliver(c, closed, sizeof closed);
    byAddress_.erase(RelayAddressKey(static_cast<uint8_t>(c.ep), c.addr));
    const std::string allocId = c.allocationId;
    s.clients.erase(it);
    known_.erase(allocId);
    if (s.host) {
        Bytes note = FrameU16(kPeerLeft, index);
        Deliver(*s.host, note.data(), note.size());
    }
    // The client allocation is used up: coming back takes a new join (and a new nonce
    // history), so an old bind cannot be replayed into the room.
    worker_.Post([this, allocId, hostId = s.record.id] {
        store_.allocations->Erase(allocId);
        store_.allocations->Update(hostId, [&](Allocation& h) {
            std::erase_if(h.clients, [&](const ClientSlot& cs) { return cs.id == allocId; });
            return Mutation::Write;
        });
    });
}

// Tells every peer, forgets their addresses and queues the store cleanup. An id that is already
// gone is ignored, so a late or second call does no harm.
void RelayServer::FreeSession(const std::string& hostAllocationId, uint8_t reason) {
    auto it = sessions_.find(hostAllocationId);
    if (it == sessions_.end()) return;
    // Moving the session into a local keeps it alive to the end of the call. OnFrame passes the
    // session's own record.id by reference, which would otherwise dangle after the erase.
    std::unique_ptr<Session> s = std::move(it->second);
    sessions_.erase(it);
    const uint8_t closed[2] = {kClosed, reason};
    for (auto& [i, c] : s->clients) {
        Deliver(c, closed, sizeof closed);
        byAddress_.erase(RelayAddressKey(static_cast<uint8_t>(c.ep), c.addr));
    }
    if (s->host) {
        Deliver(*s->host, closed, sizeof closed);
        byAddress_.erase(RelayAddressKey(static_cast<uint8_t>(s->host->ep), s->host->addr));
    }
    // Cached records that name this host go too, so they cannot outlast its session.
    std::erase_if(known_, [&](const auto& kv) {
        return kv.second.record.hostAllocationId == hostAllocationId;
    });
    worker_.Post([this, hostAllocationId] {
        // The host record is read before it is erased, since the client ids and join code to
        // remove are taken from it.
        if (auto rec = store_.allocations->Get(hostAllocationId)) {
            for (const auto& c : rec->clients) store_.allocations->Erase(c.id);
            if (!rec->joinCode.empty()) store_.joinCodes->Erase(rec->joinCode);
        }
        store_.allocations->Erase(hostAllocationId);
    });
    slog::Debug("relay: freed an allocation");
}

// Runs one idle check at once, without waiting for the loop's interval. The lock is released
// before Drain because RenewRecords, which the worker runs, takes mutex_ itself.
void RelayServer::RunMaintenance() {
    {
        std::lock_guard lock(mutex_);
        CheckIdle();
    }
    worker_.Drain();
}

// Drops quiet clients, then frees sessions whose host is quiet or never bound, and last expires
// cached records and pending binds. The lists of quiet clients and idle ids are gathered first
// because DropClient and FreeSession erase from the maps being walked.
void RelayServer::CheckIdle() {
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

    // Cached records and pending binds are aged on the steady clock, while sessions above use
    // clock_; the two values must not be mixed.
    const int64_t steady = RelaySteadyMs();
    std::erase_if(known_, [&](const auto& kv) {
        const int64_t life =
            kv.second.exists ? options_.cachedAllocationMs : options_.unknownAllocationMs;
        return steady - kv.second.readAtMs >= life;
    });
    DropPendingOlderThan(steady - options_.pendingBindMs);
}

// Runs on the worker. The ids are copied under the lock and the store is read after releasing it,
// so slow store calls do not hold up forwarding.
void RelayServer::RenewRecords() {
    std::vector<std::string> hosts;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, s] : sessions_) hosts.push_back(id);
    }
    for (const auto& id : hosts) {
        auto rec = store_.allocations->Get(id);
        if (!rec) {
            // Lapsed or erased behind this relay's back: nobody can join it any more.
            worker_.Complete([this, id] { FreeSession(id, kAllocationFreed); });
            continue;
        }
        // The host record, its join code and each client record are renewed together; if one were
        // left out, it would lapse while the room is still open.
        store_.allocations->Touch(id);
        if (!rec->joinCode.empty()) store_.joinCodes->Touch(rec->joinCode);
        for (const auto& c : rec->clients) store_.allocations->Touch(c.id);
    }
}

}  // namespace boleia::services

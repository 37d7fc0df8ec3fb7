// Relay binds: the cookie round, the allocation from this relay's sessions or its cache
// (or a store read on the store thread, the bind waiting meanwhile), the HMAC and nonce
// checks, and the key exchange of the encrypted endpoint.
#include <sodium.h>

#include <cstring>

#include "services/relay_session.h"

namespace boleia::services {

using namespace relay;

void RelayServer::SendCookie(Endpoint ep, const sockaddr_in& from,
                             std::span<const uint8_t> allocationId) {
    Bytes frame{kCookie};
    Bytes cookie = cookies_.Make(static_cast<uint8_t>(ep), from, allocationId, RelaySteadyMs());
    frame.insert(frame.end(), cookie.begin(), cookie.end());
    Peer to;
    to.ep = ep;
    to.addr = from;
    Send(to, frame.data(), frame.size());
}

RelayServer::Lookup RelayServer::Find(const std::string& allocationId, const Allocation** out) {
    if (auto s = sessions_.find(allocationId); s != sessions_.end()) {
        *out = &s->second->record;
        return Lookup::Found;
    }
    auto k = known_.find(allocationId);
    if (k == known_.end()) return Lookup::Pending;
    const int64_t life =
        k->second.exists ? options_.cachedAllocationMs : options_.unknownAllocationMs;
    if (RelaySteadyMs() - k->second.readAtMs >= life) {
        known_.erase(k);  // read it again: it may have gone, or come
        return Lookup::Pending;
    }
    if (!k->second.exists) return Lookup::Unknown;
    *out = &k->second.record;
    return Lookup::Found;
}

void RelayServer::QueueBind(Endpoint ep, const sockaddr_in& from, const std::string& allocationId,
                            const uint8_t* data, size_t size) {
    if (!lookupBudget_.Take(from.sin_addr.s_addr, RelaySteadyMs()))
        return metrics_.CountError("relay_sender_budget");
    const uint64_t sender = RelayAddressKey(static_cast<uint8_t>(ep), from);
    size_t& fromSender = pendingBySender_[sender];
    if (pendingCount_ >= options_.maxPendingBinds || fromSender >= options_.maxPendingPerSender) {
        if (fromSender == 0) pendingBySender_.erase(sender);
        metrics_.CountError("relay_bind_dropped");  // the peer sends its bind again
        return;
    }
    // One store read per allocation however many binds wait for it: an entry stays while
    // its read is out, even with every bind in it dropped.
    auto [entry, first] = pending_.try_emplace(allocationId);
    if (first) {
        struct Answer {
            bool failed = true;
            std::optional<Allocation> record;
        };
        auto answer = std::make_shared<Answer>();
        const bool queued = worker_.TryPost(
            options_.maxQueuedLookups,
            [this, allocationId, answer] {
                answer->record = store_.allocations->Get(allocationId);
                answer->failed = false;
            },
            [this, allocationId, answer] {
                OnLookedUp(allocationId, answer->failed, std::move(answer->record));
            });
        if (!queued) {
            pending_.erase(allocationId);
            if (fromSender == 0) pendingBySender_.erase(sender);
            metrics_.CountError("relay_bind_dropped");
            return;
        }
    }
    entry->second.push_back({ep, from, Bytes(data, data + size), RelaySteadyMs()});
    ++fromSender;
    ++pendingCount_;
}

void RelayServer::OnLookedUp(const std::string& allocationId, bool failed,
                             std::optional<Allocation> rec) {
    std::vector<PendingBind> waiting;
    if (auto it = pending_.find(allocationId); it != pending_.end()) {
        waiting = std::move(it->second);
        pending_.erase(it);
    }
    for (const auto& p : waiting) ForgetPending(p);
    if (failed) {
        // The store did not answer: the binds go unanswered and their peers try again.
        metrics_.CountError("relay_bind_dropped");
        return;
    }
    // Binds by way of the cache are client binds: a host allocation binds only where its
    // session lives, and a client only on the relay that carries its host.
    Known k;
    k.readAtMs = RelaySteadyMs();
    k.exists = rec && rec->kind == AllocationKind::Client && rec->relayInstance == instanceId_;
    if (k.exists) k.record = std::move(*rec);
    known_[allocationId] = std::move(k);
    for (const auto& p : waiting) OnBind(p.ep, p.from, p.datagram.data(), p.datagram.size());
}

void RelayServer::ForgetPending(const PendingBind& p) {
    --pendingCount_;
    const uint64_t sender = RelayAddressKey(static_cast<uint8_t>(p.ep), p.from);
    if (auto s = pendingBySender_.find(sender); s != pendingBySender_.end() && --s->second == 0)
        pendingBySender_.erase(s);
}

void RelayServer::DropPendingOlderThan(int64_t steadyMs) {
    // An emptied entry stays until its read comes back (see QueueBind).
    for (auto& [id, waiting] : pending_)
        std::erase_if(waiting, [&](const PendingBind& p) {
            if (p.queuedAtMs > steadyMs) return false;
            ForgetPending(p);
            return true;
        });
}

void RelayServer::OnBind(Endpoint ep, const sockaddr_in& from, const uint8_t* data, size_t size) {
    const bool secure = ep == Endpoint::Secure;
    auto req = ParseBind({data, size}, secure);
    if (!req) {
        metrics_.CountError("relay_malformed");  // not a bind: no answer at all
        return;
    }
    if (!cookies_.Valid(req->cookie, static_cast<uint8_t>(ep), from, req->allocationId,
                        RelaySteadyMs())) {
        // Nothing is looked up before the sender shows that it receives at its address.
        if (!cookieBudget_.Take(from.sin_addr.s_addr, RelaySteadyMs()))
            return metrics_.CountError("relay_sender_budget");
        metrics_.CountError("relay_cookie");
        return SendCookie(ep, from, req->allocationId);
    }
    // Refused binds count against an address only once it has proved it receives there.
    if (bindBackoff_.WaitMs(ntohl(from.sin_addr.s_addr)) > 0)
        return metrics_.CountError("relay_backed_off");  // dropped unread while it waits
    const std::string allocId = Hex(req->allocationId.data(), req->allocationId.size());
    const Allocation* found = nullptr;
    switch (Find(allocId, &found)) {
        case Lookup::Pending:
            return QueueBind(ep, from, allocId, data, size);
        case Lookup::Unknown:
            return Refuse(ep, &from, kUnknownAllocation, "relay_unknown_allocation");
        case Lookup::Found:
            break;
    }
    const Allocation rec = *found;
    if (!HmacValid(rec.key, req->signedPart, req->hmac) ||
        rec.connectionData.size() != req->connectionData.size() ||
        sodium_memcmp(rec.connectionData.data(), req->connectionData.data(),
                      rec.connectionData.size()) != 0)
        return Refuse(ep, &from, kBadHmac, "relay_bad_hmac");
    const std::string& hostId = rec.kind == AllocationKind::Host ? rec.id : rec.hostAllocationId;
    auto sit = sessions_.find(hostId);
    if (sit == sessions_.end())
        return Refuse(ep, &from, kUnknownAllocation, "relay_unknown_allocation");
    Session& s = *sit->second;
    uint64_t& last = s.lastNonce[allocId];
    if (req->nonce <= last) return Refuse(ep, &from, kReplay, "relay_replay");

    Peer peer;
    peer.ep = ep;
    peer.addr = from;
    peer.allocationId = allocId;
    peer.lastSeenMs = clock_.NowMs();
    uint8_t relayPk[crypto_kx_PUBLICKEYBYTES], relaySk[crypto_kx_SECRETKEYBYTES];
    if (secure) {
        crypto_kx_keypair(relayPk, relaySk);
        peer.keys = std::make_unique<SecureKeys>();
        if (crypto_kx_server_session_keys(peer.keys->rx, peer.keys->tx, relayPk, relaySk,
                                          req->peerPublicKey.data()) != 0)
            return Refuse(ep, &from, kMalformed, "relay_malformed");
    }

    bool joined = false;
    Peer* bound = nullptr;
    if (rec.kind == AllocationKind::Host) {
        if (s.host)
            byAddress_.erase(RelayAddressKey(static_cast<uint8_t>(s.host->ep), s.host->addr));
        peer.index = kHostIndex;
        s.host = std::move(peer);
        bound = &*s.host;
    } else {
        uint16_t index = 0;
        for (auto& [i, c] : s.clients)
            if (c.allocationId == allocId) index = i;
        if (index == 0) {
            if (s.clients.size() >= static_cast<size_t>(s.record.maxConnections))
                return Refuse(ep, &from, kFull, "relay_full");
            index = 1;
            while (s.clients.count(index)) ++index;
            joined = true;
        } else {
            Peer& old = s.clients[index];
            byAddress_.erase(RelayAddressKey(static_cast<uint8_t>(old.ep), old.addr));
        }
        peer.index = index;
        bound = &(s.clients[index] = std::move(peer));
    }
    last = req->nonce;  // only an accepted bind uses up its nonce
    byAddress_[RelayAddressKey(static_cast<uint8_t>(ep), bound->addr)] = {&s, bound->index};

    Bytes ok;
    if (secure) {
        ok = FrameU16(kBindOk, bound->index, {relayPk, sizeof relayPk});
        Bytes mac = Hmac(rec.key, HelloOkMacInput(bound->index, {relayPk, sizeof relayPk},
                                                  req->peerPublicKey, req->nonce));
        ok.insert(ok.end(), mac.begin(), mac.end());
        sodium_memzero(relaySk, sizeof relaySk);
    } else {
        ok = FrameU16(kBindOk, bound->index);
    }

    if (rec.kind == AllocationKind::Host) {
        Send(*bound, ok.data(), ok.size());
        // A host that (re)binds learns who is already there.
        for (auto& [i, c] : s.clients) {
            Bytes note = FrameU16(kPeerJoined, i);
            Deliver(*s.host, note.data(), note.size());
        }
        return;
    }
    if (!joined) {
        Send(*bound, ok.data(), ok.size());  // a client moving to a new address
        return;
    }
    // A client's first bind: the host's record shows the place taken before the client
    // hears BIND_OK, so a join that follows the bind finds the allocation as full as it is.
    const uint16_t index = bound->index;
    worker_.Post(
        [this, hostId, allocId] {
            const int64_t now = clock_.NowMs();
            store_.allocations->Update(hostId, [&](Allocation& h) {
                bool listed = false;
                for (auto& c : h.clients)
                    if (c.id == allocId) listed = c.bound = true;
                if (!listed) h.clients.push_back({allocId, now, true});
                return Mutation::Write;
            });
        },
        [this, hostId, allocId, index, ok] {
            auto it = sessions_.find(hostId);
            if (it == sessions_.end()) return;
            Session& session = *it->second;
            auto c = session.clients.find(index);
            if (c == session.clients.end() || c->second.allocationId != allocId) return;
            Send(c->second, ok.data(), ok.size());
            if (session.host) {
                Bytes note = FrameU16(kPeerJoined, index);
                Deliver(*session.host, note.data(), note.size());
            }
        });
}

}  // namespace boleia::services

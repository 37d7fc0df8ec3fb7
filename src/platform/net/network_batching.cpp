// The network manager's sending side: each tick's messages queue into one batch per peer and
// channel, an object's sections share one ObjectState message, and a reliable call that
// repeats its last arguments goes as a repeat (or as part of an Again run of a pattern).
#include "platform/net/network_manager.h"

#include <algorithm>

#include "platform/net/network_manager_internal.h"

namespace boleia::net {

// Outgoing data collects in one Batch per peer and channel. Queue adds a finished message, while
// QueueSection gathers object sections in an open ObjectState body that CloseOpen wraps up. Append
// packs both into packets, and FlushBatches hands them to the transport. Queue closes the open
// body first, so sections queued earlier stay ahead of the new message. QueueCall shortens
// repeated reliable calls using per-peer memory of arguments and call order.
void NetworkManager::Queue(uint32_t tid, uint8_t channel, uint8_t type, const Bytes& body) {
    Batch& b = batches_[{tid, channel}];
    CloseOpen(b);
    Append(b, type, body);
}

void NetworkManager::QueueSection(uint32_t tid, uint8_t channel, uint64_t objectId,
                                  const Bytes& section) {
    Batch& b = batches_[{tid, channel}];
    if (!b.openObject) {
        ByteWriter(b.open).VarU64(objectId);
    } else if (b.openObject != objectId) {
        ByteWriter w(b.open);
        proto::WriteSectionTag(w, 0, proto::SectionKind::Object);
        w.VarU64(objectId);
    }
    b.openObject = objectId;
    // Any section placed behind an Again run ends it: QueueCall rewrites a run by cutting the body
    // at againAt, which would cut this section off too.
    b.againAt = SIZE_MAX;
    b.open.insert(b.open.end(), section.begin(), section.end());
}

void NetworkManager::Remember(std::vector<CallKey>& history, const CallKey& key) {
    history.push_back(key);
    // Trimming at 2P + 1 entries leaves P + 1, so a full history can still look back over the
    // longest period P.
    if (history.size() > 2 * proto::kMaxAgainPeriod)
        history.erase(history.begin(), history.begin() + proto::kMaxAgainPeriod);
}

void NetworkManager::CloseOpen(Batch& b) {
    if (!b.openObject) return;
    Bytes body = std::move(b.open);
    b.open.clear();
    b.openObject = 0;
    b.againAt = SIZE_MAX;
    Append(b, TypeByte(MessageType::ObjectState), body);
}

void NetworkManager::QueueCall(Peer& peer, uint8_t channel, const proto::RpcHeader& h,
                               const Bytes& args) {
    Bytes section;
    ByteWriter w(section);
    // Calls on other channels skip all repeat bookkeeping and carry their arguments in full.
    if (channel == NimbusTransport::kReliableChannel) {
        const CallKey key{h.target.objectId, h.target.behaviour, h.rpc};
        auto it = peer.argsSent.find(key);
        std::vector<CallKey>& history = peer.callsSent;
        if (it != peer.argsSent.end() && it->second == args) {
            Batch& b = batches_[{peer.transportId, channel}];
            auto at = [&](size_t back) { return history[history.size() - back]; };
            // A run grows only while nothing was queued behind it and this call matches the one a
            // period back. After A, B, the next A opens period 2 with count 1, and B raises the
            // count to 2.
            if (b.againAt != SIZE_MAX && b.againCount < proto::kMaxAgainCount &&
                at(b.againPeriod) == key) {
                ++b.againCount;  // the pattern goes on: rewrite the run's count
            } else {
                // Of the periods that fit this call, the one the recent history repeats
                // longest: calls of several objects arrive interleaved, and the period that
                // spans a whole tick's pattern keeps the run going.
                uint32_t period = 0;
                size_t best = 0;
                const size_t n = history.size();
                for (size_t p = 1; p <= std::min(n, proto::kMaxAgainPeriod); ++p) {
                    if (at(p) != key) continue;
                    size_t match = 0;
                    while (match + p < n && history[n - 1 - match] == history[n - 1 - match - p])
                        ++match;
                    // With history A A B A A B and a new A, period 2 matches 0 earlier calls and
                    // period 3 matches 3, so 3 wins. On a tie the shorter period stays.
                    if (!period || match > best) period = uint32_t(p), best = match;
                }
                // The arguments are still remembered, but the last such call lies beyond the
                // look-back, so the repeat names its call itself.
                if (!period) {
                    proto::WriteSectionTag(w, h.target.behaviour, proto::SectionKind::RpcRepeat);
                    w.VarU64(h.rpc);
                    QueueSection(peer.transportId, channel, h.target.objectId, section);
                    Remember(history, key);
                    return;
                }
                if (!b.openObject) ByteWriter(b.open).VarU64(h.target.objectId);
                b.againAt = b.open.size();
                b.againPeriod = period;
                b.againCount = 1;
            }
            // Drops the run's previous Again section before writing the new count; for a new run
            // this cuts nothing.
            b.open.resize(b.againAt);
            ByteWriter aw(b.open);
            proto::WriteSectionTag(aw, 0, proto::SectionKind::Again);
            aw.VarU64(b.againPeriod);
            aw.VarU64(b.againCount);
            b.openObject = UINT64_MAX;  // the next section names its object again
            Remember(history, key);
            return;
        }
        peer.argsSent[key] = args;
        Remember(history, key);
    }
    proto::WriteSectionTag(w, h.target.behaviour, proto::SectionKind::Rpc);
    w.VarU64(h.rpc);
    w.VarU64(args.size());
    w.Raw(args.data(), args.size());
    QueueSection(peer.transportId, channel, h.target.objectId, section);
}

// Clears both directions for one object by erasing the key range from its id up to the next id.
// Its next call then misses argsSent and goes in full.
void NetworkManager::ForgetCalls(uint64_t objectId) {
    const CallKey from{objectId, 0, 0};
    for (auto& [tid, peer] : peers_)
        for (auto* m : {&peer.argsSent, &peer.argsReceived})
            m->erase(m->lower_bound(from), m->lower_bound(CallKey{objectId + 1, 0, 0}));
}

void NetworkManager::Append(Batch& b, uint8_t type, const Bytes& body) {
    const size_t size = 1 + VarIntSize(body.size()) + body.size();
    const size_t max = size_t(std::max(64, transport_ ? transport_->MaxPayloadSize : 1200));
    // A message is never split: one larger than max gets a packet of its own.
    if (!b.current.empty() && b.current.size() + size > max) {
        b.ready.push_back(std::move(b.current));
        b.current.clear();
    }
    ByteWriter w(b.current);
    w.U8(type);
    w.VarU64(body.size());
    w.Raw(body.data(), body.size());
}

void NetworkManager::FlushBatches() {
    if (!transport_) return;
    for (auto& [key, batch] : batches_) {
        CloseOpen(batch);
        // Full packets go before the current one, which keeps the order of queueing.
        for (auto& packet : batch.ready)
            transport_->Send(key.first, key.second, packet.data(), packet.size());
        if (!batch.current.empty())
            transport_->Send(key.first, key.second, batch.current.data(), batch.current.size());
        batch.ready.clear();
        batch.current.clear();
    }
    transport_->Flush();
}

}  // namespace boleia::net

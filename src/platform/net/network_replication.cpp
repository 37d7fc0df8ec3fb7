// The network manager's calls, replicated values and transforms: what goes out for spawned
// objects each tick or call, and how received values are checked and applied.
#include "platform/net/network_manager.h"

#include <algorithm>

#include "platform/net/network_behaviour.h"
#include "platform/net/network_manager_internal.h"
#include "platform/net/network_object.h"
#include "platform/net/network_transform.h"

namespace boleia::net {

// [SECTION] Values
uint64_t NetworkManager::VariablesMask(NetworkBehaviour& b, uint64_t forClient, bool onlyDirty) {
    // Bit i stands for vars[i], which is why the loops over values stop at 64.
    uint64_t mask = 0;
    const auto& vars = b.variables_;
    for (size_t i = 0; i < vars.size() && i < 64; ++i) {
        NetworkVariableBase* v = vars[i];
        // Tests sendNow_, fixed by CollectVariables for the tick, and skips the last writer so
        // that its own value is not echoed. If values 0 and 2 are due and client 3 wrote value 2,
        // client 3 gets mask 1 and client 4 gets mask 5, given that both may read them.
        if (onlyDirty && (!v->sendNow_ || v->lastWriter == forClient)) continue;
        if (!v->CanClientRead(forClient)) continue;
        mask |= uint64_t(1) << i;
    }
    return mask;
}

// The mask is written even when it is zero, because ApplyVariables always reads one first. Values
// follow in index order with no separators, so writer and reader must agree on each value's
// encoding.
void NetworkManager::WriteVariables(NetworkBehaviour& b, ByteWriter& w, uint64_t forClient,
                                    bool onlyDirty, bool* any) {
    const uint64_t mask = VariablesMask(b, forClient, onlyDirty);
    const auto& vars = b.variables_;
    w.VarU64(mask);
    for (size_t i = 0; i < vars.size() && i < 64; ++i)
        if (mask & (uint64_t(1) << i)) vars[i]->WriteTo(w);
    if (any) *any = mask != 0;
}

// Returns 1 when applied, 0 when the sender lacks permission and -1 when the data is malformed. A
// -1 can come after earlier values in the mask have already been read in.
int NetworkManager::ApplyVariables(NetworkBehaviour& b, ByteReader& r, uint64_t sender,
                                   bool fromServer, bool notify) {
    const uint64_t mask = r.VarU64();
    if (!r.ok()) return -1;
    const auto& vars = b.variables_;
    // With three values, mask 8 shifted right by 3 leaves 1, naming a fourth value, and is
    // rejected. With 64 or more values every bit has an owner, and shifting by 64 would be
    // undefined, so the test is skipped.
    if (vars.size() < 64 && (mask >> vars.size()) != 0) return -1;  // no such value
    if (!fromServer) {
        // Permissions are checked for the whole mask before anything is read, so one forbidden
        // value refuses the lot and none is applied. The reader then stands just after the mask,
        // with the values unread.
        for (size_t i = 0; i < vars.size() && i < 64; ++i)
            if ((mask & (uint64_t(1) << i)) && !vars[i]->CanClientWrite(sender)) {
                LogAt(NetworkLogLevel::Normal, LogLevel::Error,
                      "[NET] Client " + std::to_string(sender) +
                          " is not allowed to write to this NetworkVariable; refused");
                return 0;
            }
    }
    for (size_t i = 0; i < vars.size() && i < 64; ++i) {
        if (!(mask & (uint64_t(1) << i))) continue;
        if (!vars[i]->ReadFrom(r, notify)) return -1;
        if (!fromServer) {
            vars[i]->dirty_ = true;  // passed on to the other clients at the next tick
            // Keeps the relay from sending the value back to the client it came from.
            vars[i]->lastWriter = sender;
        }
    }
    return 1;
}

// The values are encoded into their own buffer first because their byte size has to be written
// ahead of them.
Bytes NetworkManager::MaskedSection(NetworkBehaviour& b, uint64_t mask) {
    Bytes values;
    ByteWriter vw(values);
    vw.VarU64(mask);
    const auto& vars = b.variables_;
    for (size_t i = 0; i < vars.size() && i < 64; ++i)
        if (mask & (uint64_t(1) << i)) vars[i]->WriteTo(vw);
    Bytes section;
    ByteWriter w(section);
    proto::WriteSectionTag(w, b.behaviourIndex_, proto::SectionKind::Variables);
    w.VarU64(values.size());
    w.Raw(values.data(), values.size());
    return section;
}

// Returns a section even when nothing is due, holding just a zero mask; callers use `any` to
// decide whether to send it.
Bytes NetworkManager::VariablesSection(NetworkBehaviour& b, uint64_t forClient, bool* any) {
    const uint64_t mask = VariablesMask(b, forClient, true);
    if (any) *any = mask != 0;
    return MaskedSection(b, mask);
}

// Works in three steps for each behaviour: fix which values are due, send them, then clear their
// state. The server sends to its peers and an owning client sends to the server; on other clients
// due values are cleared without being sent.
void NetworkManager::CollectVariables(NetworkObject& o) {
    const bool interest = InterestActive();
    for (NetworkBehaviour* b : o.behaviours_) {
        // Decided once a tick, so every peer hears the same values.
        bool due = false;
        // DueForSend is asked before EndTick, and EndTick runs for every value, due or not.
        for (NetworkVariableBase* v : b->variables_) {
            v->sendNow_ = v->DueForSend();
            due |= v->sendNow_;
            v->EndTick();
        }
        if (!due) continue;
        if (IsServer()) {
            // Most peers hear the same values: each distinct set is encoded once a tick.
            uint64_t lastMask = 0;
            Bytes lastSection;
            for (auto& [tid, peer] : peers_) {
                // A peer that does not have the object yet gets its current values in the spawn
                // message instead.
                if (!peer.synced || !peer.known.count(o.id_)) continue;
                const uint64_t mask = VariablesMask(*b, peer.clientId, true);
                if (!mask) continue;
                if (interest && !Passes(peer, o, b->behaviourIndex_, false)) continue;
                // Only the previous section is kept, so peers with masks 5, 5, 1, 5 cause three
                // encodings. The mask is never zero here, so the first peer always encodes.
                if (mask != lastMask || lastSection.empty()) {
                    lastMask = mask;
                    lastSection = MaskedSection(*b, mask);
                }
                QueueSection(tid, NimbusTransport::kReliableChannel, o.id_, lastSection);
            }
        } else if (o.IsOwner()) {
            bool any = false;
            Bytes section = VariablesSection(*b, ServerClientId, &any);
            if (any) QueueSection(0, NimbusTransport::kReliableChannel, o.id_, section);
        }
        // Must follow the peer loop, since VariablesMask reads sendNow_ and lastWriter for each
        // peer. Resetting lastWriter to the local id stops a past client write from hiding the
        // next change from that client.
        for (NetworkVariableBase* v : b->variables_) {
            if (!v->sendNow_) continue;
            v->sendNow_ = false;
            v->ResetDirty();
            v->MarkSent();
            v->lastWriter = localClientId_;
        }
    }
}

// [SECTION] Calls and transforms
void NetworkManager::SendServerRpc(NetworkBehaviour& b, RpcBase& rpc, const Bytes& args) {
    NetworkObject* o = b.GetNetworkObject();
    if (!IsListening() || !o || !o->IsSpawned()) {
        LogAt(NetworkLogLevel::Normal, LogLevel::Error,
              "[NET] Server call on an object that is not spawned; dropped");
        return;
    }
    if (rpc.requiresOwnership() && o->owner_ != localClientId_) {
        OwnershipError();
        return;
    }
    // On the server the call runs at once, inside the sender's own call, but still decodes its
    // arguments from bytes as a received call would.
    if (IsServer()) {
        ByteReader r(args.data(), args.size());
        rpc.Invoke(r, localClientId_);
        return;
    }
    // On a client the server is the peer with transport id 0. If that entry is gone, the call is
    // dropped without a log line.
    auto server = peers_.find(0);
    if (server == peers_.end()) return;
    QueueCall(server->second, ChannelOf(rpc.delivery()),
              proto::RpcHeader{{o->id_, b.behaviourIndex_}, rpc.index()}, args);
}

void NetworkManager::SendClientRpc(NetworkBehaviour& b, RpcBase& rpc, const Bytes& args,
                                   const std::vector<uint64_t>* targets) {
    NetworkObject* o = b.GetNetworkObject();
    if (!IsServer()) {
        LogAt(NetworkLogLevel::Normal, LogLevel::Error,
              "[NET] Only the server can invoke a ClientRpc");
        return;
    }
    if (!o || !o->IsSpawned()) {
        LogAt(NetworkLogLevel::Normal, LogLevel::Error,
              "[NET] Client call on an object that is not spawned; dropped");
        return;
    }
    auto wanted = [&](uint64_t id) {
        return !targets || std::find(targets->begin(), targets->end(), id) != targets->end();
    };
    const proto::RpcHeader h{{o->id_, b.behaviourIndex_}, rpc.index()};
    // A call goes only to synced peers that have been sent the object's spawn; others are skipped
    // and the call is not kept for them.
    for (auto& [tid, peer] : peers_)
        if (peer.synced && peer.known.count(o->id_) && wanted(peer.clientId))
            QueueCall(peer, ChannelOf(rpc.delivery()), h, args);
    // A host has no peer entry for its own client, so the call is invoked directly, after the
    // remote ones are queued and with the server as sender.
    if (IsHost() && wanted(localClientId_)) {
        ByteReader r(args.data(), args.size());
        rpc.Invoke(r, ServerClientId);
    }
}

void NetworkManager::SendTransform(NetworkTransform& t, const Bytes& update) {
    NetworkObject* o = t.GetNetworkObject();
    if (!o || !o->IsSpawned()) return;
    // Unlike a values section, this one has no byte size after the tag; the update follows
    // directly.
    Bytes section;
    ByteWriter w(section);
    proto::WriteSectionTag(w, t.BehaviourIndex(), proto::SectionKind::Transform);
    w.Raw(update.data(), update.size());
    const uint8_t channel = NimbusTransport::kReliableChannel;
    if (IsServer()) {
        // Every peer that has the object, even one still loading a scene: each update
        // builds on the last, so none may be skipped.
        const bool interest = InterestActive();
        // Tests approved where values and calls test synced. When the transform is not server
        // authoritative, its owner is left out because the motion comes from there.
        for (auto& [tid, peer] : peers_)
            if (peer.approved && peer.known.count(o->id_) &&
                (t.IsServerAuthoritative() || peer.clientId != o->owner_) &&
                (!interest || Passes(peer, *o, t.BehaviourIndex(), true)))
                QueueSection(tid, channel, o->id_, section);
    } else {
        QueueSection(0, channel, o->id_, section);
    }
}

}  // namespace boleia::net

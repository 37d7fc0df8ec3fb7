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
void NetworkManager::WriteVariables(NetworkBehaviour& b, ByteWriter& w, uint64_t forClient,
                                    bool onlyDirty, bool* any) {
    uint64_t mask = 0;
    const auto& vars = b.variables_;
    for (size_t i = 0; i < vars.size() && i < 64; ++i) {
        NetworkVariableBase* v = vars[i];
        if (onlyDirty && (!v->sendNow_ || v->lastWriter == forClient)) continue;
        if (!v->CanClientRead(forClient)) continue;
        mask |= uint64_t(1) << i;
    }
    w.VarU64(mask);
    for (size_t i = 0; i < vars.size() && i < 64; ++i)
        if (mask & (uint64_t(1) << i)) vars[i]->WriteTo(w);
    if (any) *any = mask != 0;
}

int NetworkManager::ApplyVariables(NetworkBehaviour& b, ByteReader& r, uint64_t sender,
                                   bool fromServer, bool notify) {
    const uint64_t mask = r.VarU64();
    if (!r.ok()) return -1;
    const auto& vars = b.variables_;
    if (vars.size() < 64 && (mask >> vars.size()) != 0) return -1;  // no such value
    if (!fromServer) {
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
            vars[i]->lastWriter = sender;
        }
    }
    return 1;
}

Bytes NetworkManager::VariablesSection(NetworkBehaviour& b, uint64_t forClient, bool* any) {
    Bytes values;
    ByteWriter vw(values);
    WriteVariables(b, vw, forClient, true, any);
    Bytes section;
    ByteWriter w(section);
    proto::WriteSectionTag(w, b.behaviourIndex_, proto::SectionKind::Variables);
    w.VarU64(values.size());
    w.Raw(values.data(), values.size());
    return section;
}

void NetworkManager::CollectVariables(NetworkObject& o) {
    for (NetworkBehaviour* b : o.behaviours_) {
        // Decided once a tick, so every peer hears the same values.
        bool due = false;
        for (NetworkVariableBase* v : b->variables_) {
            v->sendNow_ = v->DueForSend();
            due |= v->sendNow_;
            v->EndTick();
        }
        if (!due) continue;
        if (IsServer()) {
            for (auto& [tid, peer] : peers_) {
                if (!peer.synced || !peer.known.count(o.id_)) continue;
                bool any = false;
                Bytes section = VariablesSection(*b, peer.clientId, &any);
                if (any) QueueSection(tid, NimbusTransport::kReliableChannel, o.id_, section);
            }
        } else if (o.IsOwner()) {
            bool any = false;
            Bytes section = VariablesSection(*b, ServerClientId, &any);
            if (any) QueueSection(0, NimbusTransport::kReliableChannel, o.id_, section);
        }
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
    if (IsServer()) {
        ByteReader r(args.data(), args.size());
        rpc.Invoke(r, localClientId_);
        return;
    }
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
    for (auto& [tid, peer] : peers_)
        if (peer.synced && peer.known.count(o->id_) && wanted(peer.clientId))
            QueueCall(peer, ChannelOf(rpc.delivery()), h, args);
    if (IsHost() && wanted(localClientId_)) {
        ByteReader r(args.data(), args.size());
        rpc.Invoke(r, ServerClientId);
    }
}

void NetworkManager::SendTransform(NetworkTransform& t, const Bytes& update) {
    NetworkObject* o = t.GetNetworkObject();
    if (!o || !o->IsSpawned()) return;
    Bytes section;
    ByteWriter w(section);
    proto::WriteSectionTag(w, t.BehaviourIndex(), proto::SectionKind::Transform);
    w.Raw(update.data(), update.size());
    const uint8_t channel = NimbusTransport::kReliableChannel;
    if (IsServer()) {
        // Every peer that has the object, even one still loading a scene: each update
        // builds on the last, so none may be skipped.
        for (auto& [tid, peer] : peers_)
            if (peer.approved && peer.known.count(o->id_) &&
                (t.IsServerAuthoritative() || peer.clientId != o->owner_))
                QueueSection(tid, channel, o->id_, section);
    } else {
        QueueSection(0, channel, o->id_, section);
    }
}

}  // namespace boleia::net

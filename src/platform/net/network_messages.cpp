// The network manager's receiving side: transport events, malformed-message counting, the
// server's and the client's messages, and the sections of ObjectState messages.
#include "platform/net/network_manager.h"

#include <algorithm>

#include "platform/net/network_behaviour.h"
#include "platform/net/network_manager_internal.h"
#include "platform/net/network_object.h"
#include "platform/net/network_transform.h"
#include "platform/net/transform_codec.h"

namespace boleia::net {

// Dispatches one transport event. On a server each connection becomes a peer entry that stays
// unapproved until its ConnectionRequest is accepted; on a client the only peer is the server,
// kept under key 0.
void NetworkManager::Handle(const TransportEvent& ev) {
    switch (ev.type) {
        case TransportEvent::Type::Connect:
            if (IsServer()) {
                Peer p;
                p.transportId = ev.peer;
                peers_[ev.peer] = std::move(p);
            } else {
                Peer server;
                // A client does not vet its server, so the entry starts approved and synced; those
                // two steps only mean something for peers of a server.
                server.approved = server.synced = true;
                peers_[0] = std::move(server);
                Queue(0, NimbusTransport::kReliableChannel,
                      TypeByte(MessageType::ConnectionRequest),
                      proto::Encode(proto::ConnectionRequest{networkConfig.ProtocolVersion}));
                // Flushed at once so the request does not wait in its batch for the next network
                // tick.
                FlushBatches();
            }
            return;
        case TransportEvent::Type::Data:
            HandleData(ev.peer, ev.channel, ev.payload);
            return;
        case TransportEvent::Type::Disconnect:
            if (IsServer()) {
                OnPeerGone(ev.peer);
            } else {
                LogAt(NetworkLogLevel::Normal, LogLevel::Info,
                      "[NET] Disconnected from the server: " + ev.reason);
                // Raised before StopLocal, so handlers still run with the client role set.
                OnClientDisconnectCallback.Invoke(ServerClientId);
                // False because the link is already gone and the transport needs no notice; the
                // failure case below does the same.
                StopLocal(false);
            }
            return;
        case TransportEvent::Type::Failure:
            LogAt(NetworkLogLevel::Error, LogLevel::Error, "[TRANSPORT] Failure: " + ev.reason);
            OnTransportFailure.Invoke();
            StopLocal(false);
            return;
    }
}

// Splits a packet into messages and hands each to the side this process plays. However many
// messages it holds, a packet adds at most one to the peer's garbage count here, since the result
// is judged once for the whole packet.
void NetworkManager::HandleData(uint32_t tid, uint8_t channel, const Bytes& payload) {
    if (!peers_.count(tid)) return;
    bool ok =
        proto::ForEachMessage(payload.data(), payload.size(), [&](uint8_t type, ByteReader& body) {
            // An earlier message of the same packet may have stopped the session or removed the
            // peer. The rest is then passed over as handled, so it neither touches a missing peer
            // nor counts as malformed.
            if (!IsListening() || !peers_.count(tid)) return true;
            return IsServer() ? HandleServerSide(tid, channel, type, body)
                              : HandleClientSide(channel, type, body);
        });
    if (!ok && IsListening() && peers_.count(tid)) Garbage(tid, "malformed packet");
    // Peers that flooded calls are removed only now, because the handlers above hold references
    // into peers_. Swapping first leaves the member list empty before OnPeerGone runs callbacks
    // that may come back into the manager.
    std::vector<uint32_t> drops;
    drops.swap(pendingDrops_);
    for (uint32_t gone : drops)
        if (IsServer() && peers_.count(gone)) OnPeerGone(gone);
}

// Counts one refused message and drops the peer once the limit is reached. With the default
// GarbageLimit of 3, the first two are only logged and the third disconnects; a limit of 0 or less
// acts as 1.
void NetworkManager::Garbage(uint32_t tid, const std::string& why) {
    auto it = peers_.find(tid);
    if (it == peers_.end()) return;
    Peer& p = it->second;
    std::string who = IsServer() ? "client " + std::to_string(p.clientId) : "the server";
    LogAt(NetworkLogLevel::Normal, LogLevel::Warning,
          "[NET] Refused a message from " + who + ": " + why);
    if (++p.garbage < std::max(1, networkConfig.GarbageLimit)) return;
    LogAt(NetworkLogLevel::Error, LogLevel::Error,
          "[NET] Dropping " + who + ": too many malformed messages");
    transport_->DisconnectPeer(tid);
    if (IsServer()) {
        OnPeerGone(tid);
    } else {
        OnClientDisconnectCallback.Invoke(ServerClientId);
        StopLocal(false);
    }
}

// Removes every trace of a peer: its entry, its batches on both channels, its place in the
// connected list and the objects it owns. A second call for the same transport id finds no entry
// and does nothing, so a drop followed by a late Disconnect event is harmless.
void NetworkManager::OnPeerGone(uint32_t tid) {
    auto it = peers_.find(tid);
    if (it == peers_.end()) return;
    const uint64_t id = it->second.clientId;
    // The approved test matters on a host: a peer not yet approved still has clientId 0, which is
    // the host's own id and is in connectedIds_. Without it, a stranger hanging up early would
    // take the host's objects along.
    const bool wasConnected =
        std::find(connectedIds_.begin(), connectedIds_.end(), id) != connectedIds_.end() &&
        it->second.approved;
    // Erased before the despawns below, so that nothing more is addressed to the peer that left.
    // The iterator is dead from here on; only the copied id is used.
    peers_.erase(it);
    batches_.erase({tid, 0});
    batches_.erase({tid, 1});
    if (!wasConnected) return;
    std::erase(connectedIds_, id);
    playerObjects_.erase(id);
    // Loops over a copy because despawning can change spawned_. Objects with DontDestroyWithOwner
    // set stay spawned.
    for (NetworkObject* o : std::vector<NetworkObject*>(spawned_))
        if (o->IsSpawned() && o->owner_ == id && !o->DontDestroyWithOwner) DespawnObject(*o, true);
    LogAt(NetworkLogLevel::Developer, LogLevel::Info,
          "[NET] Client " + std::to_string(id) + " disconnected");
    OnClientDisconnectCallback.Invoke(id);
}

// Handles one message from a client. False means malformed and counts against the peer;
// well-formed messages that are merely late or not permitted return true.
bool NetworkManager::HandleServerSide(uint32_t tid, uint8_t channel, uint8_t type,
                                      ByteReader& body) {
    Peer& peer = peers_.at(tid);
    if (type == TypeByte(MessageType::ConnectionRequest)) {
        proto::ConnectionRequest m;
        // A second request from an approved peer is malformed, so a connection keeps the one
        // client id it was given.
        if (peer.approved || !proto::Decode(body, &m) || !body.AtEnd()) return false;
        if (m.protocolVersion != networkConfig.ProtocolVersion) {
            LogAt(
                NetworkLogLevel::Normal, LogLevel::Warning,
                "[NET] Refused a client of protocol version " + std::to_string(m.protocolVersion));
            transport_->DisconnectPeer(tid);
            // The peer reference is invalid after this erase, so the function must return at once.
            // It returns true because a version mismatch is not garbage and there is no peer left
            // to count it against.
            peers_.erase(tid);
            return true;
        }
        peer.approved = true;
        // Ids only count up, so a client that reconnects gets a new one and is never mistaken for
        // its former self.
        peer.clientId = nextClientId_++;
        proto::ConnectionApproved a{peer.clientId, networkConfig.TickRate,
                                    world().activeScene().name};
        Queue(tid, NimbusTransport::kReliableChannel, TypeByte(MessageType::ConnectionApproved),
              proto::Encode(a));
        return true;
    }
    // Until approval, nothing but a ConnectionRequest is accepted.
    if (!peer.approved) return false;
    const uint64_t sender = peer.clientId;
    switch (static_cast<MessageType>(type)) {
        case MessageType::ObjectState:
            return HandleObjectState(tid, channel, body);
        case MessageType::SceneLoaded: {
            proto::SceneMessage m;
            if (!proto::Decode(body, &m) || !body.AtEnd()) return false;
            // A report is ignored when it names a scene the server is no longer in, or when the
            // server is about to change scene; syncing then would send objects of the wrong scene.
            if (SceneNameEquals(m.scene, world().activeScene().name) &&
                !world().IsSceneLoadPending())
                SyncClient(peer);
            return true;
        }
        case MessageType::ServerRpc: {
            proto::RpcHeader h;
            if (!proto::Decode(body, &h)) return false;
            NetworkObject* o = GetSpawnedObject(h.target.objectId);
            // A call can cross with the object's despawn on the wire, so an unknown target is
            // logged and skipped instead of counted as malformed.
            if (!o || !peer.known.count(o->id_)) {
                LogAt(
                    NetworkLogLevel::Developer, LogLevel::Debug,
                    "[NET] Server call for an unknown object " + std::to_string(h.target.objectId));
                return true;
            }
            if (h.target.behaviour >= o->behaviours_.size()) return false;
            NetworkBehaviour* b = o->behaviours_[h.target.behaviour];
            if (h.rpc >= b->rpcs_.size() || b->rpcs_[h.rpc]->kind() != RpcBase::Kind::Server)
                return false;
            RpcBase* rpc = b->rpcs_[h.rpc];
            if (rpc->requiresOwnership() && o->owner_ != sender) {
                OwnershipError();
                return true;
            }
            return rpc->Invoke(body, sender);
        }
        default:
            return false;
    }
}

// Handles one message from the server, with the same meaning of the result as on the server side.
// Objects that are already gone are passed over quietly; bad indices and undecodable bodies are
// malformed.
bool NetworkManager::HandleClientSide(uint8_t channel, uint8_t type, ByteReader& body) {
    switch (static_cast<MessageType>(type)) {
        case MessageType::ConnectionApproved: {
            proto::ConnectionApproved m;
            if (!proto::Decode(body, &m) || !body.AtEnd()) return false;
            localClientId_ = m.clientId;
            // The server's tick rate replaces the local setting; a rate of 0 is ignored and the
            // local one kept.
            if (m.tickRate > 0) networkConfig.TickRate = m.tickRate;
            // When the server's scene is already loaded the client reports it right away, which is
            // what makes the server send its objects. Otherwise the scene has to be loaded first.
            if (SceneNameEquals(world().activeScene().name, m.scene) &&
                !world().IsSceneLoadPending()) {
                Queue(0, NimbusTransport::kReliableChannel, TypeByte(MessageType::SceneLoaded),
                      proto::Encode(proto::SceneMessage{world().activeScene().name}));
            } else {
                LoadSceneLocally(m.scene);
            }
            return true;
        }
        case MessageType::SceneLoad: {
            proto::SceneMessage m;
            if (!proto::Decode(body, &m) || !body.AtEnd()) return false;
            LoadSceneLocally(m.scene);
            return true;
        }
        case MessageType::SyncComplete:
            if (!body.AtEnd()) return false;
            // The server sends SyncComplete after each sync, including those after later scene
            // changes; only the first one makes this client connected and raises the callback.
            if (!connectedClient_) {
                connectedClient_ = true;
                localClient_.ClientId = localClientId_;
                connectedIds_ = {localClientId_};
                LogAt(NetworkLogLevel::Developer, LogLevel::Info,
                      "[NET] Connected as client " + std::to_string(localClientId_));
                OnClientConnectedCallback.Invoke(localClientId_);
            }
            return true;
        case MessageType::Spawn:
            return ApplySpawn(body);
        case MessageType::ObjectState:
            return HandleObjectState(0, channel, body);
        case MessageType::Despawn: {
            proto::Despawn m;
            if (!proto::Decode(body, &m) || !body.AtEnd()) return false;
            if (NetworkObject* o = GetSpawnedObject(m.objectId)) RemoveSpawned(*o, m.destroy);
            return true;
        }
        case MessageType::ClientRpc: {
            proto::RpcHeader h;
            if (!proto::Decode(body, &h)) return false;
            NetworkObject* o = GetSpawnedObject(h.target.objectId);
            if (!o) return true;
            if (h.target.behaviour >= o->behaviours_.size()) return false;
            NetworkBehaviour* b = o->behaviours_[h.target.behaviour];
            if (h.rpc >= b->rpcs_.size() || b->rpcs_[h.rpc]->kind() != RpcBase::Kind::Client)
                return false;
            return b->rpcs_[h.rpc]->Invoke(body, ServerClientId);
        }
        default:
            return false;
    }
}

// Reads one ObjectState message: an object id, then sections that apply to it until an Object
// section names another. For each section the handler gives 1 when it was dealt with, 0 when the
// session or peer is gone, and -1 when it is malformed.
bool NetworkManager::HandleObjectState(uint32_t tid, uint8_t channel, ByteReader& body) {
    uint64_t id = body.VarU64();
    if (!body.ok()) return false;
    return proto::ForEachSection(body, [&](const proto::Section& s, ByteReader& r) {
        if (s.kind == proto::SectionKind::Object) return (id = s.objectId), 1;
        // Looked up for every section: a handler may despawn the object or stop the session.
        auto peer = peers_.find(tid);
        if (!IsListening() || peer == peers_.end()) return 0;
        if (s.kind == proto::SectionKind::Again) {
            id = 0;  // an Object section must come next
            return HandleAgain(peer->second, channel, s);
        }
        NetworkObject* o = GetSpawnedObject(id);
        // Gone meanwhile: its sections are skipped (ids are never reused, so no later
        // section depends on them).
        if (!o || (IsServer() && !peer->second.known.count(id))) {
            // Reliable calls on a missing object still enter the history. Again sections count
            // backwards through it, so leaving one out would shift every later look-up away from
            // what the sender meant.
            const bool call =
                s.kind == proto::SectionKind::Rpc || s.kind == proto::SectionKind::RpcRepeat;
            if (call && channel == NimbusTransport::kReliableChannel)
                Remember(peer->second.callsReceived, CallKey{id, s.behaviour, s.rpc});
            // A transform's data is still unread in the reader and its length is only known by
            // decoding it, so it must be consumed for the next section to start at the right byte.
            // The other kinds need no such step.
            if (s.kind != proto::SectionKind::Transform) return 1;
            codec::Baseline scratch;  // read past it
            return codec::ReadUpdate(r, scratch, nullptr) ? 1 : -1;
        }
        return HandleSection(peer->second, channel, *o, s, r);
    });
}

// Applies one section to a live object. On a server the sender is the peer's client id; on a
// client it is always the server, whose transforms are applied without an authority check.
int NetworkManager::HandleSection(Peer& peer, uint8_t channel, NetworkObject& o,
                                  const proto::Section& s, ByteReader& r) {
    if (s.behaviour >= o.behaviours_.size()) return -1;
    NetworkBehaviour* b = o.behaviours_[s.behaviour];
    const bool fromServer = !IsServer();
    const uint64_t sender = fromServer ? ServerClientId : peer.clientId;
    switch (s.kind) {
        case proto::SectionKind::Variables: {
            // A refused write is a forged one (honest peers check before sending): garbage.
            ByteReader vr(s.args, s.argsSize);
            return ApplyVariables(*b, vr, sender, fromServer, true) > 0 && vr.AtEnd() ? 1 : -1;
        }
        case proto::SectionKind::Transform: {
            auto* nt = dynamic_cast<NetworkTransform*>(b);
            if (!nt) return -1;
            // A server takes a transform only from the object's owner, and only when the transform
            // is not server-authoritative. A refusal is not malformed, since ownership may have
            // changed while the update was on its way.
            if (!fromServer && (nt->IsServerAuthoritative() || o.owner_ != sender)) {
                LogAt(NetworkLogLevel::Developer, LogLevel::Warning,
                      "[NET] Refused a transform from a client without authority over it");
                codec::Baseline scratch;  // read past it without applying it
                return codec::ReadUpdate(r, scratch, nullptr) ? 1 : -1;
            }
            // Marks where the update begins, so that after ApplyState the exact bytes it consumed
            // can be passed on without encoding them again.
            const uint8_t* start = r.cursor();
            if (!nt->ApplyState(r)) return -1;
            if (fromServer) return 1;
            // Passed on at the tick, beside the object's values, to the peers that have the
            // object now (a later spawn carries the baseline with this update in it).
            // Updates of one tick that go to the same peers travel as one forward.
            std::vector<Forward>& pending = forwards_[o.id_];
            // A new forward starts when the behaviour changes or some peer has been told about an
            // object since the last one, because the list of receivers may then differ. Example:
            // client 1 sends two updates in a tick and client 3 learns of the object between them;
            // the first goes to client 2 alone, the second to 2 and 3.
            if (pending.empty() || pending.back().generation != knownGeneration_ ||
                pending.back().behaviour != s.behaviour) {
                Forward f;
                f.behaviour = s.behaviour;
                f.generation = knownGeneration_;
                for (auto& [otid, other] : peers_)
                    if (other.approved && other.clientId != sender && other.known.count(o.id_))
                        f.to.push_back(otid);
                pending.push_back(std::move(f));
            }
            // Adds to the forward's section after what is already there, keeping the updates in
            // arrival order; each gets its own tag.
            ByteWriter w(pending.back().section);
            proto::WriteSectionTag(w, s.behaviour, proto::SectionKind::Transform);
            w.Raw(start, size_t(r.cursor() - start));
            return 1;
        }
        case proto::SectionKind::Object:
        case proto::SectionKind::Again:
            return -1;  // handled by the caller
        case proto::SectionKind::Rpc:
        case proto::SectionKind::RpcRepeat: {
            const CallKey key{o.id_, s.behaviour, s.rpc};
            Bytes args;
            // Remembered before the call runs and even if it is then refused, so the history keeps
            // step with the sender's.
            if (channel == NimbusTransport::kReliableChannel) Remember(peer.callsReceived, key);
            if (s.kind == proto::SectionKind::Rpc) {
                args.assign(s.args, s.args + s.argsSize);
                // Kept as the arguments that a later RpcRepeat or Again section for this call will
                // use.
                if (channel == NimbusTransport::kReliableChannel) peer.argsReceived[key] = args;
            } else {
                auto it = peer.argsReceived.find(key);
                // Repeats are valid only on the reliable channel, where order and delivery are
                // certain; elsewhere the stored arguments might not be the ones the sender means.
                // A repeat with nothing stored is malformed.
                if (channel != NimbusTransport::kReliableChannel || it == peer.argsReceived.end())
                    return -1;
                args = it->second;
            }
            ByteReader ar(args.data(), args.size());
            return RunRpc(peer, o, s.behaviour, s.rpc, ar) ? 1 : -1;
        }
    }
    return -1;
}

// Replays calls from the history: each step takes the call `period` places from the end and adds
// it to the history again, so the pattern continues by itself. With a history ending in A, B, a
// period of 2 and a count of 4, it runs A, B, A, B.
int NetworkManager::HandleAgain(Peer& peer, uint8_t channel, const proto::Section& s) {
    if (channel != NimbusTransport::kReliableChannel) return -1;
    // Copied out because a replayed call may remove the peer, after which the reference passed in
    // must not be used.
    const uint32_t tid = peer.transportId;
    for (uint32_t i = 0; i < s.count; ++i) {
        auto it = peers_.find(tid);  // a call may end the session or drop the peer
        if (!IsListening() || it == peers_.end()) return 0;
        Peer& p = it->second;
        if (s.period > p.callsReceived.size()) return -1;
        const CallKey key = p.callsReceived[p.callsReceived.size() - s.period];
        // Comes before the check for a missing object, so that a skipped call still moves the
        // history on and the next step finds the right one.
        Remember(p.callsReceived, key);
        const auto [objectId, behaviour, rpc] = key;
        NetworkObject* o = GetSpawnedObject(objectId);
        if (!o || (IsServer() && !p.known.count(objectId))) continue;  // gone meanwhile
        auto args = p.argsReceived.find(key);
        if (args == p.argsReceived.end() || behaviour >= o->behaviours_.size()) return -1;
        Bytes copy = args->second;  // the call may send again and change the map
        ByteReader r(copy.data(), copy.size());
        if (!RunRpc(p, *o, behaviour, rpc, r)) return -1;
    }
    return 1;
}

// Runs one call that arrived in a section. A server runs only Server calls and a client only
// Client calls; a wrong kind or index is malformed. The caller must have checked the behaviour
// index.
bool NetworkManager::RunRpc(Peer& peer, NetworkObject& o, uint16_t behaviour, uint16_t index,
                            ByteReader& args) {
    NetworkBehaviour* b = o.behaviours_[behaviour];
    const RpcBase::Kind wanted = IsServer() ? RpcBase::Kind::Server : RpcBase::Kind::Client;
    if (index >= b->rpcs_.size() || b->rpcs_[index]->kind() != wanted) return false;
    RpcBase* rpc = b->rpcs_[index];
    if (!IsServer()) return rpc->Invoke(args, ServerClientId);
    // The budget is charged before the ownership test, so calls refused for ownership use it up
    // too.
    if (!WithinCallBudget(peer)) return true;  // dropped: counted, not malformed
    if (rpc->requiresOwnership() && o.owner_ != peer.clientId) {
        OwnershipError();
        return true;
    }
    return rpc->Invoke(args, peer.clientId);
}

// A token bucket per client: each call costs one token, tokens return at the configured rate, and
// the bucket holds two seconds' worth. At the default 400 per second it starts with 800, and a
// pause of 0.1 s gives back 40.
bool NetworkManager::WithinCallBudget(Peer& peer) {
    if (peer.clientId == ServerClientId) return true;
    const double rate = std::max(1, networkConfig.MaxServerRpcsPerSecond);
    const double now = world().time().unscaledTime;
    if (peer.callTokens < 0) {
        peer.callTokens = rate * 2;
        peer.callsRefilledAt = now;
    }
    // Unscaled time is used, so slowing or pausing the game does not starve clients of calls.
    peer.callTokens = std::min(rate * 2, peer.callTokens + (now - peer.callsRefilledAt) * rate);
    peer.callsRefilledAt = now;
    // Only a completely refilled bucket clears the drop count. A client that hovers just above its
    // rate therefore keeps adding to it, even though some of its calls still get through.
    if (peer.callTokens >= rate * 2) peer.callsDropped = 0;
    if (peer.callTokens >= 1) {
        peer.callTokens -= 1;
        return true;
    }
    // Warns on the first drop only, so that a flood of calls does not become a flood of log lines.
    if (peer.callsDropped++ == 0)
        LogAt(NetworkLogLevel::Normal, LogLevel::Warning,
              "[NET] Client " + std::to_string(peer.clientId) +
                  " sends too many server calls; its calls are dropped");
    if (peer.callsDropped >= std::max(1, networkConfig.FloodDropCalls)) {
        LogAt(NetworkLogLevel::Error, LogLevel::Error,
              "[NET] Dropping client " + std::to_string(peer.clientId) + ": flooding server calls");
        // Reset so that further dropped calls in the same packet do not each disconnect and queue
        // the peer again.
        peer.callsDropped = 0;
        const uint32_t tid = peer.transportId;
        // After this call's message: the peer's state goes with it.
        transport_->DisconnectPeer(tid);
        pendingDrops_.push_back(tid);
    }
    return false;
}

// Brings a client whose scene matches the server's up to date: missing spawns first, then
// SyncComplete. The first time, it also lists the client as connected and spawns its player
// object.
void NetworkManager::SyncClient(Peer& peer) {
    peer.synced = true;
    // Objects the peer already knows are skipped, so a repeated sync sends only what is missing.
    for (NetworkObject* o : spawned_)
        if (!peer.known.count(o->id_)) SendSpawn(peer, *o);
    // Queued after the spawns on the reliable channel, so the client holds every object before it
    // considers itself connected.
    Queue(peer.transportId, NimbusTransport::kReliableChannel, TypeByte(MessageType::SyncComplete),
          {});
    sceneManager_.OnLoadComplete.Invoke(peer.clientId, world().activeScene().name);
    const uint64_t id = peer.clientId;
    // Syncs after later scene changes end here: the client is already listed, so there is no
    // second connected event and no second player object.
    if (std::find(connectedIds_.begin(), connectedIds_.end(), id) != connectedIds_.end()) return;
    connectedIds_.push_back(id);
    LogAt(NetworkLogLevel::Developer, LogLevel::Info,
          "[NET] Client " + std::to_string(id) + " connected");
    OnClientConnectedCallback.Invoke(id);
    // Checked again because the callback just raised may have stopped the session or dropped this
    // client.
    if (networkConfig.PlayerPrefab && IsListening() && PeerByClient(id)) {
        GameObject* player = world().Instantiate(networkConfig.PlayerPrefab);
        if (auto* o = player->GetComponent<NetworkObject>())
            SpawnObject(*o, id, true, true);
        else
            LogAt(NetworkLogLevel::Error, LogLevel::Error,
                  "[NET] The player template has no NetworkObject");
    }
}

}  // namespace boleia::net

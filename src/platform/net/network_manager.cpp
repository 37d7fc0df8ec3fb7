// The network manager: sessions, the message protocol, spawning, calls, values and ticks.
//
// Index of this file
//   [SECTION] Templates and scene loading
//   [SECTION] Start and stop
//   [SECTION] Frame: receive, tick, send
//   [SECTION] Messages
//   [SECTION] Spawning
//   [SECTION] Calls, values, transforms
#include "platform/net/network_manager.h"

#include <algorithm>

#include "platform/net/net_system.h"
#include "platform/net/network_behaviour.h"
#include "platform/net/network_object.h"
#include "platform/net/network_transform.h"
#include "platform/net/protocol.h"
#include "platform/net/transform_codec.h"

namespace boleia::net {

using proto::MessageType;

namespace {
uint8_t T(MessageType t) {
    return static_cast<uint8_t>(t);
}
uint8_t ChannelOf(RpcDelivery d) {
    return d == RpcDelivery::Reliable ? NimbusTransport::kReliableChannel
                                      : NimbusTransport::kUnreliableChannel;
}
size_t VarIntSize(uint64_t v) {
    size_t n = 1;
    while (v >= 0x80) v >>= 7, ++n;
    return n;
}
}  // namespace

// [SECTION] Templates and scene loading
bool NetworkPrefabs::Add(const Prefab& prefab) {
    if (!prefab || Contains(prefab.name)) return false;
    prefabs_.push_back(prefab);
    return true;
}

bool NetworkPrefabs::Remove(std::string_view name) {
    return std::erase_if(prefabs_, [&](const Prefab& p) { return p.name == name; }) > 0;
}

const Prefab* NetworkPrefabs::Find(std::string_view name) const {
    for (auto& p : prefabs_)
        if (p.name == name) return &p;
    return nullptr;
}

bool NetworkSceneManager::LoadScene(std::string_view sceneName) {
    return manager_ && manager_->LoadSceneNetworked(sceneName);
}

bool NetworkManager::LoadSceneNetworked(std::string_view name) {
    if (!IsServer()) {
        LogAt(NetworkLogLevel::Normal, LogLevel::Error,
              "[NET] Only the server can load a networked scene");
        return false;
    }
    if (!world().LoadScene(name)) return false;
    // Objects that go with the scene are forgotten now: every client unloads its own copies.
    for (NetworkObject* o : std::vector<NetworkObject*>(spawned_)) {
        if (o->destroyWithScene_) {
            RemoveSpawned(*o, false);
        } else if (!o->gameObject().transform().parent()) {
            world().DontDestroyOnLoad(&o->gameObject());
        }
    }
    std::string scene = world().SceneNameAt(world().activeScene().buildIndex);
    for (int i = 0; i < world().sceneCountInBuildSettings(); ++i)
        if (SceneNameEquals(world().SceneNameAt(i), name)) scene = world().SceneNameAt(i);
    for (auto& [tid, peer] : peers_) {
        if (!peer.approved) continue;
        peer.synced = false;
        std::erase_if(peer.known, [&](uint64_t id) { return !spawnedById_.count(id); });
        Queue(tid, NimbusTransport::kReliableChannel, T(MessageType::SceneLoad),
              proto::Encode(proto::SceneMessage{scene}));
    }
    return true;
}

void NetworkManager::OnSceneLoaded(const SceneInfo& scene) {
    if (IsServer()) {
        SpawnSceneObjects();
        if (IsHost()) sceneManager_.OnLoadComplete.Invoke(localClientId_, scene.name);
    } else if (IsClient() && !waitingScene_.empty() && SceneNameEquals(waitingScene_, scene.name)) {
        waitingScene_.clear();
        Queue(0, NimbusTransport::kReliableChannel, T(MessageType::SceneLoaded),
              proto::Encode(proto::SceneMessage{scene.name}));
        sceneManager_.OnLoadComplete.Invoke(localClientId_, scene.name);
    }
}

void NetworkManager::SpawnSceneObjects() {
    if (NetSystem* sys = NetSystem::Find(world()))
        for (auto& ref : sys->SceneObjects())
            if (NetworkObject* o = ref.get(); o && !o->IsSpawned())
                SpawnObject(*o, ServerClientId, false, true);
}

void NetworkManager::LoadSceneLocally(const std::string& name) {
    for (NetworkObject* o : std::vector<NetworkObject*>(spawned_)) {
        if (o->destroyWithScene_)
            RemoveSpawned(*o, false);
        else if (!o->gameObject().transform().parent())
            world().DontDestroyOnLoad(&o->gameObject());
    }
    waitingScene_ = name;
    if (!world().LoadScene(name)) {
        LogAt(NetworkLogLevel::Error, LogLevel::Error,
              "[NET] The server's scene '" + name + "' is not in this build; leaving");
        Shutdown();
    }
}

// [SECTION] Start and stop
NetworkManager* NetworkManager::Singleton() {
    World* w = World::Current();
    if (!w) return nullptr;
    NetSystem* sys = NetSystem::Find(*w);
    return sys ? sys->FirstManager() : nullptr;
}

void NetworkManager::Awake() {
    sceneManager_.manager_ = this;
    NetSystem::Of(world()).AddManager(this);
    if (dontDestroy && !gameObject().transform().parent()) world().DontDestroyOnLoad(&gameObject());
}

void NetworkManager::OnDestroy() {
    if (IsListening()) StopLocal(true);
    if (NetSystem* sys = NetSystem::Find(world())) sys->RemoveManager(this);
}

NimbusTransport* NetworkManager::Transport() const {
    if (networkConfig.NetworkTransport) return networkConfig.NetworkTransport;
    return GetComponent<NimbusTransport>();
}

const NetworkClient* NetworkManager::LocalClient() const {
    return connectedClient_ ? &localClient_ : nullptr;
}

void NetworkManager::LogAt(NetworkLogLevel level, LogLevel engineLevel,
                           const std::string& text) const {
    if (level >= logLevel) Log::Write(engineLevel, text);
}

void NetworkManager::OwnershipError() const {
    LogAt(NetworkLogLevel::Normal, LogLevel::Error,
          "Only the owner can invoke a ServerRpc that requires ownership!");
}

bool NetworkManager::StartHost() {
    return StartAs(Role::Host);
}
bool NetworkManager::StartServer() {
    return StartAs(Role::Server);
}
bool NetworkManager::StartClient() {
    return StartAs(Role::Client);
}

bool NetworkManager::StartAs(Role role) {
    if (IsListening()) {
        LogAt(NetworkLogLevel::Normal, LogLevel::Warning,
              "[NET] Cannot start: the network manager is already running");
        return false;
    }
    transport_ = Transport();
    if (!transport_) {
        LogAt(NetworkLogLevel::Error, LogLevel::Error,
              "[NET] No NimbusTransport on the network manager's object");
        return false;
    }
    std::string error;
    bool ok =
        role == Role::Client ? transport_->StartClient(&error) : transport_->StartServer(&error);
    if (!ok) {
        LogAt(NetworkLogLevel::Error, LogLevel::Error, "[TRANSPORT] Start failed: " + error);
        return false;
    }
    role_ = role;
    localClientId_ = 0;
    nextClientId_ = 1;
    nextObjectId_ = 1;
    tickAccumulator_ = 0;
    connectedIds_.clear();
    if (role == Role::Client) {
        LogAt(NetworkLogLevel::Developer, LogLevel::Info, "[NET] Client starting");
        OnClientStarted.Invoke();
        return IsListening();
    }
    if (role == Role::Host) {
        connectedClient_ = true;
        localClient_ = {0, nullptr};
        connectedIds_.push_back(0);
    }
    SpawnSceneObjects();
    OnServerStarted.Invoke();
    if (role == Role::Host && IsListening()) {
        OnClientStarted.Invoke();
        OnClientConnectedCallback.Invoke(0);
    }
    return IsListening();
}

void NetworkManager::Shutdown() {
    if (IsListening()) StopLocal(true);
}

void NetworkManager::StopLocal(bool notifyTransport) {
    if (!IsListening() || shuttingDown_) return;
    const bool wasHost = IsHost(), wasServer = IsServer(), wasClient = IsClient();
    shuttingDown_ = true;
    if (notifyTransport) FlushBatches();
    for (NetworkObject* o : std::vector<NetworkObject*>(spawned_))
        RemoveSpawned(*o, !o->IsSceneObject());
    if (transport_) transport_->Shutdown();
    peers_.clear();
    batches_.clear();
    forwards_.clear();
    connectedIds_.clear();
    playerObjects_.clear();
    localClient_ = {};
    localClientId_ = 0;
    connectedClient_ = false;
    waitingScene_.clear();
    role_ = Role::None;
    shuttingDown_ = false;
    LogAt(NetworkLogLevel::Developer, LogLevel::Info, "[NET] Network manager stopped");
    if (wasServer) OnServerStopped.Invoke(wasHost);
    if (wasClient) OnClientStopped.Invoke(wasHost);
}

// [SECTION] Frame: receive, tick, send
void NetworkManager::BeginFrame() {
    if (!IsListening() || !transport_) return;
    TransportEvent ev;
    while (IsListening() && transport_->PollEvent(&ev)) Handle(ev);
}

void NetworkManager::EndFrame() {
    if (!IsListening()) return;
    const double interval = 1.0 / std::max<uint32_t>(1, networkConfig.TickRate);
    tickAccumulator_ += world().time().unscaledDeltaTime;
    if (tickAccumulator_ + 1e-9 < interval) return;
    tickAccumulator_ = std::min(tickAccumulator_ - interval, interval);  // no bursts after stalls
    Tick();
    FlushBatches();
}

void NetworkManager::Tick() {
    for (NetworkObject* o : std::vector<NetworkObject*>(spawned_)) {
        if (!o->IsSpawned()) continue;
        CollectVariables(*o);
        if (auto it = forwards_.find(o->id_); it != forwards_.end()) {
            for (const Forward& f : it->second)
                for (uint32_t tid : f.to)
                    if (peers_.count(tid))
                        QueueSection(tid, NimbusTransport::kReliableChannel, o->id_, f.section);
            forwards_.erase(it);
        }
        for (NetworkBehaviour* b : o->behaviours_)
            if (auto* t = dynamic_cast<NetworkTransform*>(b); t && t->CanCommitToTransform())
                t->TickAuthority();
    }
}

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
    b.againAt = SIZE_MAX;
    b.open.insert(b.open.end(), section.begin(), section.end());
}

void NetworkManager::Remember(std::vector<CallKey>& history, const CallKey& key) {
    history.push_back(key);
    if (history.size() > 2 * proto::kMaxAgainPeriod)
        history.erase(history.begin(), history.begin() + proto::kMaxAgainPeriod);
}

void NetworkManager::CloseOpen(Batch& b) {
    if (!b.openObject) return;
    Bytes body = std::move(b.open);
    b.open.clear();
    b.openObject = 0;
    b.againAt = SIZE_MAX;
    Append(b, T(MessageType::ObjectState), body);
}

void NetworkManager::QueueCall(Peer& peer, uint8_t channel, const proto::RpcHeader& h,
                               const Bytes& args) {
    Bytes section;
    ByteWriter w(section);
    if (channel == NimbusTransport::kReliableChannel) {
        const CallKey key{h.target.objectId, h.target.behaviour, h.rpc};
        auto it = peer.argsSent.find(key);
        std::vector<CallKey>& history = peer.callsSent;
        if (it != peer.argsSent.end() && it->second == args) {
            Batch& b = batches_[{peer.transportId, channel}];
            auto at = [&](size_t back) { return history[history.size() - back]; };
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
                    if (!period || match > best) period = uint32_t(p), best = match;
                }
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

void NetworkManager::ForgetCalls(uint64_t objectId) {
    const CallKey from{objectId, 0, 0};
    for (auto& [tid, peer] : peers_)
        for (auto* m : {&peer.argsSent, &peer.argsReceived})
            m->erase(m->lower_bound(from), m->lower_bound(CallKey{objectId + 1, 0, 0}));
}

void NetworkManager::Append(Batch& b, uint8_t type, const Bytes& body) {
    const size_t size = 1 + VarIntSize(body.size()) + body.size();
    const size_t max = size_t(std::max(64, transport_ ? transport_->MaxPayloadSize : 1200));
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
        for (auto& packet : batch.ready)
            transport_->Send(key.first, key.second, packet.data(), packet.size());
        if (!batch.current.empty())
            transport_->Send(key.first, key.second, batch.current.data(), batch.current.size());
        batch.ready.clear();
        batch.current.clear();
    }
    transport_->Flush();
}

void NetworkManager::SendRawForTesting(uint64_t clientId, const Bytes& packet, bool reliable) {
    if (!transport_ || !IsListening()) return;
    uint8_t channel = reliable ? 0 : 1;
    if (!IsServer()) {
        transport_->Send(0, channel, packet.data(), packet.size());
    } else if (Peer* p = PeerByClient(clientId)) {
        transport_->Send(p->transportId, channel, packet.data(), packet.size());
    }
    transport_->Flush();
}

uint64_t NetworkManager::PayloadBytesSent() const {
    return transport_ ? transport_->BytesSent() : 0;
}

NetworkManager::Peer* NetworkManager::PeerByClient(uint64_t clientId) {
    for (auto& [tid, p] : peers_)
        if (p.approved && p.clientId == clientId) return &p;
    return nullptr;
}

// [SECTION] Messages
void NetworkManager::Handle(const TransportEvent& ev) {
    switch (ev.type) {
        case TransportEvent::Type::Connect:
            if (IsServer()) {
                Peer p;
                p.transportId = ev.peer;
                peers_[ev.peer] = std::move(p);
            } else {
                Peer server;
                server.approved = server.synced = true;
                peers_[0] = std::move(server);
                Queue(0, NimbusTransport::kReliableChannel, T(MessageType::ConnectionRequest),
                      proto::Encode(proto::ConnectionRequest{networkConfig.ProtocolVersion}));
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
                OnClientDisconnectCallback.Invoke(ServerClientId);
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

void NetworkManager::HandleData(uint32_t tid, uint8_t channel, const Bytes& payload) {
    if (!peers_.count(tid)) return;
    bool ok =
        proto::ForEachMessage(payload.data(), payload.size(), [&](uint8_t type, ByteReader& body) {
            if (!IsListening() || !peers_.count(tid)) return true;
            return IsServer() ? HandleServerSide(tid, channel, type, body)
                              : HandleClientSide(channel, type, body);
        });
    if (!ok && IsListening() && peers_.count(tid)) Garbage(tid, "malformed packet");
}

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

void NetworkManager::OnPeerGone(uint32_t tid) {
    auto it = peers_.find(tid);
    if (it == peers_.end()) return;
    const uint64_t id = it->second.clientId;
    const bool wasConnected =
        std::find(connectedIds_.begin(), connectedIds_.end(), id) != connectedIds_.end() &&
        it->second.approved;
    peers_.erase(it);
    batches_.erase({tid, 0});
    batches_.erase({tid, 1});
    if (!wasConnected) return;
    std::erase(connectedIds_, id);
    playerObjects_.erase(id);
    for (NetworkObject* o : std::vector<NetworkObject*>(spawned_))
        if (o->IsSpawned() && o->owner_ == id && !o->DontDestroyWithOwner) DespawnObject(*o, true);
    LogAt(NetworkLogLevel::Developer, LogLevel::Info,
          "[NET] Client " + std::to_string(id) + " disconnected");
    OnClientDisconnectCallback.Invoke(id);
}

bool NetworkManager::HandleServerSide(uint32_t tid, uint8_t channel, uint8_t type,
                                      ByteReader& body) {
    Peer& peer = peers_.at(tid);
    if (type == T(MessageType::ConnectionRequest)) {
        proto::ConnectionRequest m;
        if (peer.approved || !proto::Decode(body, &m) || !body.AtEnd()) return false;
        if (m.protocolVersion != networkConfig.ProtocolVersion) {
            LogAt(
                NetworkLogLevel::Normal, LogLevel::Warning,
                "[NET] Refused a client of protocol version " + std::to_string(m.protocolVersion));
            transport_->DisconnectPeer(tid);
            peers_.erase(tid);
            return true;
        }
        peer.approved = true;
        peer.clientId = nextClientId_++;
        proto::ConnectionApproved a{peer.clientId, networkConfig.TickRate,
                                    world().activeScene().name};
        Queue(tid, NimbusTransport::kReliableChannel, T(MessageType::ConnectionApproved),
              proto::Encode(a));
        return true;
    }
    if (!peer.approved) return false;
    const uint64_t sender = peer.clientId;
    switch (static_cast<MessageType>(type)) {
        case MessageType::ObjectState:
            return HandleObjectState(tid, channel, body);
        case MessageType::SceneLoaded: {
            proto::SceneMessage m;
            if (!proto::Decode(body, &m) || !body.AtEnd()) return false;
            if (SceneNameEquals(m.scene, world().activeScene().name) &&
                !world().IsSceneLoadPending())
                SyncClient(peer);
            return true;
        }
        case MessageType::ServerRpc: {
            proto::RpcHeader h;
            if (!proto::Decode(body, &h)) return false;
            NetworkObject* o = GetSpawnedObject(h.target.objectId);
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

bool NetworkManager::HandleClientSide(uint8_t channel, uint8_t type, ByteReader& body) {
    switch (static_cast<MessageType>(type)) {
        case MessageType::ConnectionApproved: {
            proto::ConnectionApproved m;
            if (!proto::Decode(body, &m) || !body.AtEnd()) return false;
            localClientId_ = m.clientId;
            if (m.tickRate > 0) networkConfig.TickRate = m.tickRate;
            if (SceneNameEquals(world().activeScene().name, m.scene) &&
                !world().IsSceneLoadPending()) {
                Queue(0, NimbusTransport::kReliableChannel, T(MessageType::SceneLoaded),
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
            const bool call =
                s.kind == proto::SectionKind::Rpc || s.kind == proto::SectionKind::RpcRepeat;
            if (call && channel == NimbusTransport::kReliableChannel)
                Remember(peer->second.callsReceived, CallKey{id, s.behaviour, s.rpc});
            if (s.kind != proto::SectionKind::Transform) return 1;
            codec::Baseline scratch;  // read past it
            return codec::ReadUpdate(r, scratch, nullptr) ? 1 : -1;
        }
        return HandleSection(peer->second, channel, *o, s, r);
    });
}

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
            if (!fromServer && (nt->IsServerAuthoritative() || o.owner_ != sender)) {
                LogAt(NetworkLogLevel::Developer, LogLevel::Warning,
                      "[NET] Refused a transform from a client without authority over it");
                codec::Baseline scratch;  // read past it without applying it
                return codec::ReadUpdate(r, scratch, nullptr) ? 1 : -1;
            }
            const uint8_t* start = r.cursor();
            if (!nt->ApplyState(r)) return -1;
            if (fromServer) return 1;
            // Passed on at the tick, beside the object's values, to the peers that have the
            // object now (a later spawn carries the baseline with this update in it).
            Forward f;
            ByteWriter w(f.section);
            proto::WriteSectionTag(w, s.behaviour, proto::SectionKind::Transform);
            w.Raw(start, size_t(r.cursor() - start));
            for (auto& [otid, other] : peers_)
                if (other.approved && other.clientId != sender && other.known.count(o.id_))
                    f.to.push_back(otid);
            if (!f.to.empty()) forwards_[o.id_].push_back(std::move(f));
            return 1;
        }
        case proto::SectionKind::Object:
        case proto::SectionKind::Again:
            return -1;  // handled by the caller
        case proto::SectionKind::Rpc:
        case proto::SectionKind::RpcRepeat: {
            const CallKey key{o.id_, s.behaviour, s.rpc};
            Bytes args;
            if (channel == NimbusTransport::kReliableChannel) Remember(peer.callsReceived, key);
            if (s.kind == proto::SectionKind::Rpc) {
                args.assign(s.args, s.args + s.argsSize);
                if (channel == NimbusTransport::kReliableChannel) peer.argsReceived[key] = args;
            } else {
                auto it = peer.argsReceived.find(key);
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

int NetworkManager::HandleAgain(Peer& peer, uint8_t channel, const proto::Section& s) {
    if (channel != NimbusTransport::kReliableChannel) return -1;
    const uint32_t tid = peer.transportId;
    for (uint32_t i = 0; i < s.count; ++i) {
        auto it = peers_.find(tid);  // a call may end the session or drop the peer
        if (!IsListening() || it == peers_.end()) return 0;
        Peer& p = it->second;
        if (s.period > p.callsReceived.size()) return -1;
        const CallKey key = p.callsReceived[p.callsReceived.size() - s.period];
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

bool NetworkManager::RunRpc(Peer& peer, NetworkObject& o, uint16_t behaviour, uint16_t index,
                            ByteReader& args) {
    NetworkBehaviour* b = o.behaviours_[behaviour];
    const RpcBase::Kind wanted = IsServer() ? RpcBase::Kind::Server : RpcBase::Kind::Client;
    if (index >= b->rpcs_.size() || b->rpcs_[index]->kind() != wanted) return false;
    RpcBase* rpc = b->rpcs_[index];
    if (!IsServer()) return rpc->Invoke(args, ServerClientId);
    if (rpc->requiresOwnership() && o.owner_ != peer.clientId) {
        OwnershipError();
        return true;
    }
    return rpc->Invoke(args, peer.clientId);
}

void NetworkManager::SyncClient(Peer& peer) {
    peer.synced = true;
    for (NetworkObject* o : spawned_)
        if (!peer.known.count(o->id_)) SendSpawn(peer, *o);
    Queue(peer.transportId, NimbusTransport::kReliableChannel, T(MessageType::SyncComplete), {});
    sceneManager_.OnLoadComplete.Invoke(peer.clientId, world().activeScene().name);
    const uint64_t id = peer.clientId;
    if (std::find(connectedIds_.begin(), connectedIds_.end(), id) != connectedIds_.end()) return;
    connectedIds_.push_back(id);
    LogAt(NetworkLogLevel::Developer, LogLevel::Info,
          "[NET] Client " + std::to_string(id) + " connected");
    OnClientConnectedCallback.Invoke(id);
    if (networkConfig.PlayerPrefab && IsListening() && PeerByClient(id)) {
        GameObject* player = world().Instantiate(networkConfig.PlayerPrefab);
        if (auto* o = player->GetComponent<NetworkObject>())
            SpawnObject(*o, id, true, true);
        else
            LogAt(NetworkLogLevel::Error, LogLevel::Error,
                  "[NET] The player template has no NetworkObject");
    }
}

// [SECTION] Spawning
NetworkObject* NetworkManager::GetSpawnedObject(uint64_t id) const {
    auto it = spawnedById_.find(id);
    return it == spawnedById_.end() ? nullptr : it->second;
}

std::vector<NetworkObject*> NetworkManager::SpawnedObjectsList() const {
    return spawned_;
}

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

void NetworkManager::SendSpawn(Peer& peer, NetworkObject& o) {
    proto::SpawnHeader h;
    h.objectId = o.id_;
    h.owner = o.owner_;
    h.flags = uint8_t((o.playerObject_ ? proto::SpawnHeader::kPlayer : 0) |
                      (o.destroyWithScene_ ? proto::SpawnHeader::kDestroyWithScene : 0) |
                      (o.IsSceneObject() ? proto::SpawnHeader::kSceneObject : 0));
    if (o.IsSceneObject())
        h.sceneIndex = uint32_t(o.sceneIndex_);
    else
        h.prefab = o.PrefabKey();
    h.position = o.transform().position();
    h.rotation = o.transform().rotation();
    Bytes body = proto::Encode(h);
    ByteWriter w(body);
    w.VarU64(o.behaviours_.size());
    for (NetworkBehaviour* b : o.behaviours_) {
        WriteVariables(*b, w, peer.clientId, false, nullptr);
        if (auto* t = dynamic_cast<NetworkTransform*>(b)) t->WriteBaseline(w);
    }
    Queue(peer.transportId, NimbusTransport::kReliableChannel, T(MessageType::Spawn), body);
    peer.known.insert(o.id_);
}

bool NetworkManager::ApplySpawn(ByteReader& r) {
    proto::SpawnHeader h;
    if (!proto::Decode(r, &h)) return false;
    if (spawnedById_.count(h.objectId)) return false;  // spawned twice
    NetworkObject* o = nullptr;
    if (h.flags & proto::SpawnHeader::kSceneObject) {
        NetSystem* sys = NetSystem::Find(world());
        if (sys && h.sceneIndex < sys->SceneObjects().size())
            o = sys->SceneObjects()[h.sceneIndex].get();
        if (!o || o->IsSpawned()) {
            LogAt(NetworkLogLevel::Error, LogLevel::Error,
                  "[NET] Scene object " + std::to_string(h.sceneIndex) +
                      " of the server's scene is not in this scene");
            return true;
        }
    } else {
        const Prefab* prefab = networkConfig.Prefabs.Find(h.prefab);
        if (!prefab) {
            LogAt(NetworkLogLevel::Error, LogLevel::Error,
                  "[NET] Failed to create object locally: template '" + h.prefab +
                      "' is not registered in NetworkPrefabs");
            return true;
        }
        GameObject* root = world().Instantiate(*prefab, h.position, glm::normalize(h.rotation));
        o = root->GetComponent<NetworkObject>();
        if (!o) {
            LogAt(NetworkLogLevel::Error, LogLevel::Error,
                  "[NET] Template '" + h.prefab + "' has no NetworkObject at its root");
            world().Destroy(root);
            return true;
        }
    }
    o->CollectBehaviours();
    uint64_t count = r.VarU64();
    if (!r.ok() || count != o->behaviours_.size()) {
        if (!o->IsSceneObject()) world().Destroy(&o->gameObject());
        return false;
    }
    o->manager_ = this;
    o->id_ = h.objectId;
    o->owner_ = h.owner;
    o->playerObject_ = h.flags & proto::SpawnHeader::kPlayer;
    o->destroyWithScene_ = h.flags & proto::SpawnHeader::kDestroyWithScene;
    for (NetworkBehaviour* b : o->behaviours_) {
        auto* t = dynamic_cast<NetworkTransform*>(b);
        if (ApplyVariables(*b, r, ServerClientId, true, false) < 0 || !r.ok() ||
            (t && !t->ReadBaseline(r))) {
            if (!o->IsSceneObject()) world().Destroy(&o->gameObject());
            return false;
        }
    }
    if (!r.AtEnd()) {
        if (!o->IsSceneObject()) world().Destroy(&o->gameObject());
        return false;
    }
    o->spawned_ = true;
    spawned_.push_back(o);
    spawnedById_[o->id_] = o;
    if (o->playerObject_ && o->owner_ == localClientId_) localClient_.PlayerObject = o;
    if (!o->destroyWithScene_ && !o->IsSceneObject() && !o->transform().parent())
        world().DontDestroyOnLoad(&o->gameObject());
    for (NetworkBehaviour* b : std::vector<NetworkBehaviour*>(o->behaviours_))
        if (b->IsAlive()) b->OnNetworkSpawn();
    return true;
}

void NetworkManager::SpawnObject(NetworkObject& o, uint64_t owner, bool player,
                                 bool destroyWithScene) {
    if (!IsServer()) {
        LogAt(NetworkLogLevel::Error, LogLevel::Error,
              "[NET] Only the server can spawn NetworkObjects");
        return;
    }
    if (o.spawned_) {
        LogAt(NetworkLogLevel::Error, LogLevel::Error, "[NET] Object is already spawned");
        return;
    }
    if (!o.IsSceneObject() && !networkConfig.Prefabs.Contains(o.PrefabKey())) {
        LogAt(NetworkLogLevel::Error, LogLevel::Error,
              "[NET] Cannot spawn '" + o.gameObject().name + "': template '" + o.PrefabKey() +
                  "' is not registered in NetworkPrefabs");
        return;
    }
    if (std::find(connectedIds_.begin(), connectedIds_.end(), owner) == connectedIds_.end() &&
        owner != ServerClientId) {
        LogAt(NetworkLogLevel::Error, LogLevel::Error,
              "[NET] Cannot give an object to client " + std::to_string(owner) + ": not connected");
        return;
    }
    o.manager_ = this;
    o.CollectBehaviours();
    o.id_ = nextObjectId_++;
    o.owner_ = owner;
    o.playerObject_ = player;
    o.destroyWithScene_ = destroyWithScene;
    o.spawned_ = true;
    spawned_.push_back(&o);
    spawnedById_[o.id_] = &o;
    if (player) {
        playerObjects_[owner] = &o;
        if (owner == localClientId_ && IsHost()) localClient_.PlayerObject = &o;
    }
    if (!destroyWithScene && !o.IsSceneObject() && !o.transform().parent())
        world().DontDestroyOnLoad(&o.gameObject());
    for (NetworkBehaviour* b : std::vector<NetworkBehaviour*>(o.behaviours_))
        if (b->IsAlive()) b->OnNetworkSpawn();
    if (!o.spawned_) return;  // despawned by its own spawn hook
    for (auto& [tid, peer] : peers_)
        if (peer.synced) SendSpawn(peer, o);
    for (NetworkBehaviour* b : o.behaviours_)
        for (NetworkVariableBase* v : b->variables_) {
            v->ResetDirty();
            v->MarkSent();
        }
}

void NetworkManager::DespawnObject(NetworkObject& o, bool destroy) {
    if (!IsServer()) {
        LogAt(NetworkLogLevel::Error, LogLevel::Error,
              "[NET] Only the server can despawn NetworkObjects");
        return;
    }
    if (!o.spawned_) {
        LogAt(NetworkLogLevel::Normal, LogLevel::Warning, "[NET] Object is not spawned");
        return;
    }
    Bytes body = proto::Encode(proto::Despawn{o.id_, destroy});
    for (auto& [tid, peer] : peers_)
        if (peer.known.erase(o.id_))
            Queue(tid, NimbusTransport::kReliableChannel, T(MessageType::Despawn), body);
    RemoveSpawned(o, destroy);
}

void NetworkManager::RemoveSpawned(NetworkObject& o, bool destroy) {
    if (!o.spawned_) return;
    for (NetworkBehaviour* b : std::vector<NetworkBehaviour*>(o.behaviours_))
        if (b->IsAlive()) b->OnNetworkDespawn();
    o.spawned_ = false;
    ForgetCalls(o.id_);
    forwards_.erase(o.id_);
    std::erase(spawned_, &o);
    spawnedById_.erase(o.id_);
    for (auto it = playerObjects_.begin(); it != playerObjects_.end();)
        it = it->second == &o ? playerObjects_.erase(it) : std::next(it);
    if (localClient_.PlayerObject == &o) localClient_.PlayerObject = nullptr;
    if (destroy) world().Destroy(&o.gameObject());
}

void NetworkManager::OnObjectDestroyed(NetworkObject& o) {
    if (!o.spawned_) return;
    if (IsServer()) {
        DespawnObject(o, false);
    } else {
        RemoveSpawned(o, false);
    }
}

// [SECTION] Calls, values, transforms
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

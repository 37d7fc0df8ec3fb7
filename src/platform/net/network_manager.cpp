// The network manager: templates, networked scene loading, start and stop, and the frame
// (receive at its start, tick and send at its end). The rest of the manager:
//   network_messages.cpp     receiving: transport events, the server's and the client's
//                            messages, object state sections
//   network_batching.cpp     sending: per-peer batches, object state sections, call repeats
//   network_spawning.cpp     spawning and despawning objects, on the server and on clients
//   network_replication.cpp  calls, replicated values and transforms of spawned objects
//
// Index of this file
//   [SECTION] Templates and scene loading
//   [SECTION] Start and stop
//   [SECTION] Frame: receive, tick, send
//   [SECTION] Interest by distance
//   [SECTION] Diagnostics
#include "platform/net/network_manager.h"

#include <time.h>

#include <chrono>

#include <algorithm>

#include "platform/net/net_system.h"
#include "platform/net/network_behaviour.h"
#include "platform/net/network_manager_internal.h"
#include "platform/net/network_object.h"
#include "platform/net/network_transform.h"

namespace boleia::net {

// [SECTION] Templates and scene loading
bool NetworkPrefabs::Add(const Prefab& prefab) {
    // Refusing a name already listed keeps names unique, so Find has one possible answer.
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
    // A failed load returns before any object is removed or any peer is told.
    if (!world().LoadScene(name)) return false;
    // Objects that go with the scene are forgotten now: every client unloads its own copies.
    for (NetworkObject* o : std::vector<NetworkObject*>(spawned_)) {
        if (o->destroyWithScene_) {
            // The loop runs over a copy of spawned_, because removing objects changes the list
            // itself.
            RemoveSpawned(*o, false);
        } else if (!o->gameObject().transform().parent()) {
            // Only roots are handed over; a child stays with its parent.
            world().DontDestroyOnLoad(&o->gameObject());
        }
    }
    // Peers get the name as the build list spells it, not as the caller typed it; the active
    // scene's name is the fallback when no entry matches.
    std::string scene = world().SceneNameAt(world().activeScene().buildIndex);
    for (int i = 0; i < world().sceneCountInBuildSettings(); ++i)
        if (SceneNameEquals(world().SceneNameAt(i), name)) scene = world().SceneNameAt(i);
    for (auto& [tid, peer] : peers_) {
        if (!peer.approved) continue;
        // Until the peer is synced again, SendCatchUp holds its values back.
        peer.synced = false;
        // Ids of objects just removed leave the peer's known set, and CatchUp drops stale entries
        // for objects the peer does not know.
        std::erase_if(peer.known, [&](uint64_t id) { return !spawnedById_.count(id); });
        Queue(tid, NimbusTransport::kReliableChannel, TypeByte(MessageType::SceneLoad),
              proto::Encode(proto::SceneMessage{scene}));
    }
    return true;
}

void NetworkManager::OnSceneLoaded(const SceneInfo& scene) {
    if (IsServer()) {
        // NetSystem renumbers the scene's objects before calling here, so this spawns from the new
        // scene's list.
        SpawnSceneObjects();
        if (IsHost()) sceneManager_.OnLoadComplete.Invoke(localClientId_, scene.name);
    } else if (IsClient() && !waitingScene_.empty() && SceneNameEquals(waitingScene_, scene.name)) {
        // Clearing the name makes the client report each awaited scene once; other scene loads do
        // not reach this branch.
        waitingScene_.clear();
        Queue(0, NimbusTransport::kReliableChannel, TypeByte(MessageType::SceneLoaded),
              proto::Encode(proto::SceneMessage{scene.name}));
        sceneManager_.OnLoadComplete.Invoke(localClientId_, scene.name);
    }
}

// Runs both at server start and after each scene load; the IsSpawned test keeps an object from
// being spawned twice.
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
    // Set before the load starts, since OnSceneLoaded compares against it to decide whether to
    // answer the server.
    waitingScene_ = name;
    if (!world().LoadScene(name)) {
        LogAt(NetworkLogLevel::Error, LogLevel::Error,
              "[NET] The server's scene '" + name + "' is not in this build; leaving");
        Shutdown();
    }
}

// [SECTION] Start and stop
NetworkManager* NetworkManager::Singleton() {
    // Uses Find rather than Of, so asking for the manager does not create a NetSystem. The result
    // is null without a current world, a NetSystem or a live manager.
    World* w = World::Current();
    if (!w) return nullptr;
    NetSystem* sys = NetSystem::Find(*w);
    return sys ? sys->FirstManager() : nullptr;
}

void NetworkManager::Awake() {
    sceneManager_.manager_ = this;
    // Registration is what brings BeginFrame, EndFrame and OnSceneLoaded calls to this manager;
    // OnDestroy takes it back.
    NetSystem::Of(world()).AddManager(this);
    if (dontDestroy && !gameObject().transform().parent()) world().DontDestroyOnLoad(&gameObject());
}

void NetworkManager::OnDestroy() {
    if (IsListening()) StopLocal(true);
    if (NetSystem* sys = NetSystem::Find(world())) sys->RemoveManager(this);
}

NimbusTransport* NetworkManager::Transport() const {
    // A transport set in the config wins over one on the manager's own object.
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

// Starts the transport first and then resets the session state. A host or server also spawns the
// scene's objects before its start events; a client returns earlier, without spawning any.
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
    // Assigned only once the transport has started, so a failed start leaves the role unchanged.
    role_ = role;
    localClientId_ = 0;
    // Client id 0 belongs to the server and host, so remote ids start at 1. Object ids start at 1
    // too, because a batch reads openObject 0 as no open body.
    nextClientId_ = 1;
    nextObjectId_ = 1;
    tickAccumulator_ = 0;
    connectedIds_.clear();
    if (role == Role::Client) {
        LogAt(NetworkLogLevel::Developer, LogLevel::Info, "[NET] Client starting");
        OnClientStarted.Invoke();
        // Asks again instead of returning true, because a handler may have shut the manager down.
        return IsListening();
    }
    if (role == Role::Host) {
        // The host's own client is in place before scene objects spawn, so code run by spawning
        // already sees it connected.
        connectedClient_ = true;
        localClient_ = {0, nullptr};
        connectedIds_.push_back(0);
    }
    SpawnSceneObjects();
    OnServerStarted.Invoke();
    // An OnServerStarted handler may have stopped the manager; the client events are then skipped.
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
    // shuttingDown_ turns away a nested stop, such as a Shutdown called from a hook while objects
    // are being removed.
    if (!IsListening() || shuttingDown_) return;
    // Taken now because role_ is cleared before the stop events need these answers.
    const bool wasHost = IsHost(), wasServer = IsServer(), wasClient = IsClient();
    shuttingDown_ = true;
    // Sends what is already queued; after the transport shuts down, batches_ is simply cleared.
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
    // The role and the guard are reset before the stop events, so a handler can start the manager
    // again.
    role_ = Role::None;
    shuttingDown_ = false;
    LogAt(NetworkLogLevel::Developer, LogLevel::Info, "[NET] Network manager stopped");
    if (wasServer) OnServerStopped.Invoke(wasHost);
    if (wasClient) OnClientStopped.Invoke(wasHost);
}

// [SECTION] Frame: receive, tick, send
namespace {
// This thread's CPU time, in milliseconds: what the layer costs, not what the scheduler adds.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}
}  // namespace

void NetworkManager::BeginFrame() {
    if (!IsListening() || !transport_) return;
    const double start = ThreadCpuMs();
    TransportEvent ev;
    // Listening is tested before every event, since handling one may stop the manager.
    while (IsListening() && transport_->PollEvent(&ev)) {
        if (ev.type == TransportEvent::Type::Data) bytesReceived_ += ev.payload.size();
        Handle(ev);
    }
    // Adds up over all frames since the last tick; EndFrame folds the sum into that tick's cost.
    handlingMs_ += ThreadCpuMs() - start;
}

void NetworkManager::EndFrame() {
    if (!IsListening()) return;
    // A TickRate of 0 counts as 1, which avoids dividing by zero.
    const double interval = 1.0 / std::max<uint32_t>(1, networkConfig.TickRate);
    tickAccumulator_ += world().time().unscaledDeltaTime;
    // The small tolerance keeps rounding in the summed frame times from delaying a due tick by a
    // frame.
    if (tickAccumulator_ + 1e-9 < interval) return;
    // At 20 ticks a second the interval is 0.05 s: frames of 0.016 s reach 0.064 on the fourth,
    // which ticks and keeps 0.014. After a 1 s stall the remaining 0.95 is cut to 0.05, so one
    // extra tick is owed instead of 19. A frame runs at most one tick.
    tickAccumulator_ = std::min(tickAccumulator_ - interval, interval);  // no bursts after stalls
    const double start = ThreadCpuMs();
    Tick();
    FlushBatches();
    // Bounds the record by dropping the oldest half once it holds 100000 ticks.
    if (tickMs_.size() >= 100000) tickMs_.erase(tickMs_.begin(), tickMs_.begin() + 50000);
    tickMs_.push_back(float(handlingMs_ + ThreadCpuMs() - start));
    handlingMs_ = 0;
}

// tickCount_ stays, as it also times the far sends in SendsNow. The sent byte count lives in the
// transport and is not reset here.
void NetworkManager::ResetStatistics() {
    tickMs_.clear();
    handlingMs_ = 0;
    bytesReceived_ = 0;
}

void NetworkManager::Tick() {
    ++tickCount_;
    // Must come before any Passes or SendsNow call of this tick, which read the positions and
    // viewpoints it stores.
    UpdateInterest();
    const bool interest = InterestActive();
    for (NetworkObject* o : std::vector<NetworkObject*>(spawned_)) {
        if (!o->IsSpawned()) continue;
        CollectVariables(*o);
        if (auto it = forwards_.find(o->id_); it != forwards_.end()) {
            for (const Forward& f : it->second)
                for (uint32_t tid : f.to) {
                    auto peer = peers_.find(tid);
                    // The peer may have left since the section was stored for it.
                    if (peer == peers_.end()) continue;
                    // A refusal is not a loss: Passes marks the transform stale and CatchUp later
                    // sends its whole state.
                    if (interest && !Passes(peer->second, *o, f.behaviour, true)) continue;
                    QueueSection(tid, NimbusTransport::kReliableChannel, o->id_, f.section);
                }
            forwards_.erase(it);
        }
        for (NetworkBehaviour* b : o->behaviours_)
            if (auto* t = dynamic_cast<NetworkTransform*>(b); t && t->CanCommitToTransform())
                t->TickAuthority();
    }
    // Runs after the loop, so whole states sent here include the values collected this tick.
    if (interest) CatchUp();
}

// [SECTION] Interest by distance
bool NetworkManager::InterestActive() const {
    // With an interval of 1 far objects would go out every tick anyway, so the filter is off.
    return IsServer() && networkConfig.InterestRadius > 0 && networkConfig.FarSendInterval > 1;
}

void NetworkManager::UpdateInterest() {
    if (!InterestActive()) return;
    for (auto& [tid, peer] : peers_) peer.viewpoints.clear();
    for (NetworkObject* o : spawned_) {
        // One stored position per object makes every peer's distance test in this tick use the
        // same value.
        o->tickPosition_ = o->transform().position();
        if (o->owner_ == ServerClientId) continue;
        for (auto& [tid, peer] : peers_)
            if (peer.approved && peer.clientId == o->owner_)
                peer.viewpoints.push_back(o->tickPosition_);
    }
}

// Decides whether a peer gets this object's state in the current tick. A peer without viewpoints
// gets everything. For far objects with FarSendInterval 4, object 6 and client 1 add up to 7, so
// they send at ticks 1, 5 and 9, while object 7 sends at 4 and 8.
bool NetworkManager::SendsNow(const Peer& peer, const NetworkObject& o) const {
    // Only objects with a place in the world (a replicated transform) are ever far.
    if (!o.placed_ || o.owner_ == peer.clientId || peer.viewpoints.empty()) return true;
    const float r = networkConfig.InterestRadius;
    for (const Vector3& v : peer.viewpoints) {
        const Vector3 d = o.tickPosition_ - v;
        // Compares squares to spare the root: with radius 20, an offset of (12, 0, 16) gives 400
        // and still counts as near.
        if (glm::dot(d, d) <= r * r) return true;
    }
    // Far: every FarSendInterval-th tick, staggered by object and client so the catch-ups of
    // a crowded room spread over the ticks.
    return (tickCount_ + o.id_ + peer.clientId) % networkConfig.FarSendInterval == 0;
}

bool NetworkManager::Passes(Peer& peer, const NetworkObject& o, uint16_t behaviour,
                            bool transform) {
    std::unordered_set<uint64_t>& stale = transform ? peer.staleTransforms : peer.staleValues;
    // Object 5 with behaviour 2 gives 327682; CatchUp splits it again with a shift and a mask.
    // Object ids must fit in 48 bits.
    const uint64_t key = o.id_ << 16 | behaviour;
    // Refused even if the object is near again, because the peer has missed earlier changes and
    // needs the full state first.
    if (!stale.empty() && stale.count(key)) return false;  // CatchUp sends the whole state
    if (SendsNow(peer, o)) return true;
    stale.insert(key);
    return false;
}

// Returns true when the stale entry is settled, including when there is nothing to send, and false
// when it must stay for a later tick.
bool NetworkManager::SendCatchUp(Peer& peer, NetworkObject& o, uint16_t index, bool transform) {
    // No behaviour has this index, so the entry is dropped.
    if (index >= o.behaviours_.size()) return true;
    NetworkBehaviour* b = o.behaviours_[index];
    Bytes section;
    if (transform) {
        if (auto* t = dynamic_cast<NetworkTransform*>(b)) {
            ByteWriter w(section);
            proto::WriteSectionTag(w, index, proto::SectionKind::Transform);
            t->WriteResync(w);
        }
    } else if (!peer.synced) {
        return false;  // values wait while it loads a scene, as everyone's do
    } else if (const uint64_t mask = VariablesMask(*b, peer.clientId, false)) {
        section = MaskedSection(*b, mask);
    }
    if (!section.empty())
        QueueSection(peer.transportId, NimbusTransport::kReliableChannel, o.id_, section);
    return true;
}

void NetworkManager::CatchUp() {
    for (auto& [tid, peer] : peers_)
        for (bool transform : {true, false}) {
            std::unordered_set<uint64_t>& stale =
                transform ? peer.staleTransforms : peer.staleValues;
            for (auto it = stale.begin(); it != stale.end();) {
                // The upper bits of the key are the object id. Entries for objects that are gone
                // or unknown to the peer are erased; far ones wait for their turn in SendsNow.
                NetworkObject* o = GetSpawnedObject(*it >> 16);
                if (!o || !peer.known.count(o->id_))
                    it = stale.erase(it);
                else if (SendsNow(peer, *o) &&
                         SendCatchUp(peer, *o, uint16_t(*it & 0xffff), transform))
                    it = stale.erase(it);
                else
                    ++it;
            }
        }
}

// [SECTION] Diagnostics
void NetworkManager::SendRawForTesting(uint64_t clientId, const Bytes& packet, bool reliable) {
    // Bypasses the batches, so the packet can overtake messages still queued for the next flush. A
    // client ignores clientId and sends to transport id 0; on the server an unknown id sends
    // nothing.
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
    // Peers awaiting approval are passed over, even if their clientId matches.
    for (auto& [tid, p] : peers_)
        if (p.approved && p.clientId == clientId) return &p;
    return nullptr;
}

}  // namespace boleia::net

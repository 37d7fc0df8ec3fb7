// NetworkManager: the networked-object layer of one world. Put it on one object with a
// NimbusTransport; the object is kept across scenes. The host is server and client at once
// (client id 0); clients get 1, 2, ... in the order they are let in.
//
// Per frame: received messages are handled at the start of the frame (before FixedUpdate
// and Update); after LateUpdate, once per network tick (30 Hz by default), dirty
// replicated values and transforms are collected, and the tick's messages go out batched
// per peer and channel: calls, values and transforms of a tick in one reliable packet, an
// object's share of it in one message, and a call with the same arguments as its last one
// on that object as a two-byte repeat.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/net/transport.h"
#include "platform/net/wire.h"

namespace boleia::net {

class NetworkObject;
class NetworkBehaviour;
class NetworkTransform;
class RpcBase;
namespace proto {
struct RpcHeader;
struct Section;
}  // namespace proto
class NetSystem;
class NetworkManager;

// The templates the layer may spawn, by name. Run-time additions are allowed.
class NetworkPrefabs {
public:
    bool Add(const Prefab& prefab);  // false (nothing added) when that name is already there
    bool Remove(std::string_view name);
    bool Contains(std::string_view name) const { return Find(name) != nullptr; }
    const Prefab* Find(std::string_view name) const;
    const std::vector<Prefab>& Prefabs() const { return prefabs_; }

private:
    std::vector<Prefab> prefabs_;
};

enum class NetworkLogLevel { Developer = 0, Normal = 1, Error = 2, Nothing = 3 };

struct NetworkConfig {
    NetworkPrefabs Prefabs;
    Prefab PlayerPrefab;           // spawned as each client's player object when set
    uint32_t TickRate = 30;        // network ticks per second
    uint32_t ProtocolVersion = 2;  // 2: object state sections, coded transforms
    int GarbageLimit = 3;          // malformed messages from a peer before it is dropped
    // Server calls a client may make per second (with twice that as a burst); beyond it its
    // calls are dropped, and a client that keeps on (FloodDropCalls dropped without a pause)
    // is disconnected.
    int MaxServerRpcsPerSecond = 400;
    int FloodDropCalls = 800;
    // Interest by distance (server): an object farther than InterestRadius metres from every
    // object a client owns sends that client its transform and values only every
    // FarSendInterval-th tick; each such send brings the client's copy fully up to date, and
    // so does the first tick the object comes within the radius again. Spawns, despawns,
    // calls and a joining client's first state always go at once (so a far object's values
    // and moves may reach a client after calls made later on it). Only objects with a
    // NetworkTransform are ever far. A client that owns nothing gets everything at the full
    // rate; a radius of 0 turns this off.
    float InterestRadius = 300;
    uint32_t FarSendInterval = 6;
    NimbusTransport* NetworkTransport = nullptr;  // null = the one on the manager's object
};

struct NetworkClient {
    uint64_t ClientId = 0;
    NetworkObject* PlayerObject = nullptr;
};

// Networked scene loading: the server loads, every connected client follows, and clients
// that join later load the server's scene before they receive its objects.
class NetworkSceneManager {
public:
    // Server only: replaces all loaded scenes at the end of the frame. False (and a log
    // line) when not the server or the scene is not in the build list.
    bool LoadScene(std::string_view sceneName);
    // (client id, scene name) each time a client — the host too — has loaded a scene.
    Event<uint64_t, std::string> OnLoadComplete;

private:
    friend class NetworkManager;
    NetworkManager* manager_ = nullptr;
};

class NetworkManager : public Behaviour {
public:
    static constexpr uint64_t ServerClientId = 0;

    // The first live manager of the current world, or null.
    static NetworkManager* Singleton();

    NetworkConfig networkConfig;
    NetworkLogLevel logLevel = NetworkLogLevel::Normal;
    bool dontDestroy = true;  // kept across scene changes

    // [SECTION] Start and stop
    bool StartHost();
    bool StartServer();
    bool StartClient();  // false when the transport could not start
    void Shutdown();

    bool IsServer() const { return role_ == Role::Server || role_ == Role::Host; }
    bool IsHost() const { return role_ == Role::Host; }
    bool IsClient() const { return role_ == Role::Client || role_ == Role::Host; }
    bool IsListening() const { return role_ != Role::None; }
    bool IsConnectedClient() const { return connectedClient_; }
    bool ShutdownInProgress() const { return shuttingDown_; }
    uint64_t LocalClientId() const { return localClientId_; }
    // Present while this process is a connected client (the host included).
    const NetworkClient* LocalClient() const;
    // Server: every connected client, the host's 0 first. Client: its own id once connected.
    const std::vector<uint64_t>& ConnectedClientsIds() const { return connectedIds_; }
    NimbusTransport* Transport() const;
    NetworkSceneManager& SceneManager() { return sceneManager_; }

    // [SECTION] Events
    Event<uint64_t> OnClientConnectedCallback;
    Event<uint64_t> OnClientDisconnectCallback;  // a client: 0 when the host is gone
    Event<> OnServerStarted;
    Event<bool> OnServerStopped;  // true when it was the host
    Event<> OnClientStarted;
    Event<bool> OnClientStopped;  // true when it was the host
    Event<> OnTransportFailure;

    // [SECTION] Spawned objects and templates
    // In spawn order; the vector is rebuilt on each call (allocates).
    std::vector<NetworkObject*> SpawnedObjectsList() const;
    NetworkObject* GetSpawnedObject(uint64_t networkObjectId) const;
    bool AddNetworkPrefab(const Prefab& prefab) { return networkConfig.Prefabs.Add(prefab); }
    bool RemoveNetworkPrefab(std::string_view name) { return networkConfig.Prefabs.Remove(name); }

    // [SECTION] Diagnostics
    // Sends bytes as they are, as one packet: to the server from a client, or to a client
    // from the server. For tests of the decoder; the game never needs it.
    void SendRawForTesting(uint64_t clientId, const Bytes& packet, bool reliable = true);
    uint64_t PayloadBytesSent() const;
    uint64_t PayloadBytesReceived() const { return bytesReceived_; }
    // The layer's own main-thread CPU time per network tick: what it spent handling arrivals
    // since the previous tick plus the tick itself (collecting, encoding, sending), in
    // milliseconds; past 100,000 samples the oldest half is dropped.
    const std::vector<float>& TickMilliseconds() const { return tickMs_; }
    void ResetStatistics();

    // [SECTION] Hooks
    void Awake() override;
    void OnDestroy() override;
    bool WantsFrameHooks() const override { return false; }
    const char* TypeName() const override { return "NetworkManager"; }

    // [SECTION] Used by objects, behaviours, calls and values
    void SpawnObject(NetworkObject& object, uint64_t owner, bool player, bool destroyWithScene);
    void DespawnObject(NetworkObject& object, bool destroy);
    void OnObjectDestroyed(NetworkObject& object);
    void SendServerRpc(NetworkBehaviour& b, RpcBase& rpc, const Bytes& args);
    void SendClientRpc(NetworkBehaviour& b, RpcBase& rpc, const Bytes& args,
                       const std::vector<uint64_t>* targets);
    void SendTransform(NetworkTransform& t, const Bytes& update);  // reliable, in order
    void OwnershipError() const;
    // Logs when the manager's logLevel is at `level` or more verbose.
    void LogAt(NetworkLogLevel level, LogLevel engineLevel, const std::string& text) const;
    bool LoadSceneNetworked(std::string_view name);

    void BeginFrame();  // polls the transport and handles what arrived
    void EndFrame();    // network tick and send

private:
    enum class Role { None, Server, Host, Client };
    // (object id, behaviour index, rpc index): one call on one object.
    using CallKey = std::tuple<uint64_t, uint16_t, uint16_t>;
    struct Peer {
        uint64_t clientId = 0;
        uint32_t transportId = 0;
        bool approved = false;
        bool synced = false;
        int garbage = 0;
        double callTokens = -1;  // server calls it may still make now; -1: not started
        double callsRefilledAt = 0;
        int callsDropped = 0;                // since its budget was last full
        std::unordered_set<uint64_t> known;  // objects it has been told about
        // Arguments of the last reliable call each way, for RpcRepeat sections, and the
        // latest reliable calls each way, oldest first, for Again sections.
        std::map<CallKey, Bytes> argsSent, argsReceived;
        std::vector<CallKey> callsSent, callsReceived;
        // Where the objects it owns are this tick (server), and its copies that missed
        // updates while far: (object id << 16 | behaviour index) of transforms and of values.
        std::vector<Vector3> viewpoints;
        std::unordered_set<uint64_t> staleTransforms, staleValues;
    };
    struct Batch {
        Bytes current;
        std::vector<Bytes> ready;
        uint64_t openObject = 0;  // the ObjectState message still open (ids start at 1)
        Bytes open;
        size_t againAt = SIZE_MAX;  // where the Again section that may grow starts in `open`
        uint32_t againPeriod = 0, againCount = 0;
    };

    bool StartAs(Role role);
    void StopLocal(bool notifyTransport);
    void Handle(const TransportEvent& ev);
    void HandleData(uint32_t transportId, uint8_t channel, const Bytes& payload);
    bool HandleServerSide(uint32_t transportId, uint8_t channel, uint8_t type, ByteReader& body);
    bool HandleClientSide(uint8_t channel, uint8_t type, ByteReader& body);
    void Garbage(uint32_t transportId, const std::string& why);
    void OnPeerGone(uint32_t transportId);
    void SyncClient(Peer& peer);
    void SendSpawn(Peer& peer, NetworkObject& object);
    void QueueSpawnToAll(NetworkObject& object);
    bool ApplySpawn(ByteReader& r);
    void Tick();
    // Interest by distance, server side: the viewpoints of every client for this tick.
    void UpdateInterest();
    bool InterestActive() const;
    // This tick sends the peer the object's updates: near one of its viewpoints, or due.
    bool SendsNow(const Peer& peer, const NetworkObject& o) const;
    // Whether an update of this behaviour goes to the peer now; one held back marks the
    // peer's copy stale until CatchUp sends it the whole current state.
    bool Passes(Peer& peer, const NetworkObject& o, uint16_t behaviour, bool transform);
    void CatchUp();
    // Sends the peer the whole current state of one held-back behaviour; false: not yet.
    bool SendCatchUp(Peer& peer, NetworkObject& o, uint16_t behaviour, bool transform);
    void CollectVariables(NetworkObject& object);
    void Queue(uint32_t transportId, uint8_t channel, uint8_t type, const Bytes& body);
    // Appends a section to the peer's open ObjectState message for this object.
    void QueueSection(uint32_t transportId, uint8_t channel, uint64_t objectId,
                      const Bytes& section);
    void QueueCall(Peer& peer, uint8_t channel, const proto::RpcHeader& h, const Bytes& args);
    void Append(Batch& b, uint8_t type, const Bytes& body);
    void CloseOpen(Batch& b);
    int HandleSection(Peer& peer, uint8_t channel, NetworkObject& o, const proto::Section& s,
                      ByteReader& body);
    bool HandleObjectState(uint32_t transportId, uint8_t channel, ByteReader& body);
    int HandleAgain(Peer& peer, uint8_t channel, const proto::Section& s);
    static void Remember(std::vector<CallKey>& history, const CallKey& key);
    bool WithinCallBudget(Peer& peer);  // server: false drops the call (and maybe the peer)
    bool RunRpc(Peer& peer, NetworkObject& o, uint16_t behaviour, uint16_t rpc, ByteReader& args);
    void ForgetCalls(uint64_t objectId);
    Bytes VariablesSection(NetworkBehaviour& b, uint64_t forClient, bool* any);
    void FlushBatches();
    void RemoveSpawned(NetworkObject& object, bool destroy);
    void SpawnSceneObjects();
    void OnSceneLoaded(const SceneInfo& scene);  // from NetSystem
    void LoadSceneLocally(const std::string& name);
    Peer* PeerByClient(uint64_t clientId);
    // 1 applied, 0 refused (no write right; logged), -1 malformed.
    int ApplyVariables(NetworkBehaviour& b, ByteReader& r, uint64_t sender, bool fromServer,
                       bool notify);
    void WriteVariables(NetworkBehaviour& b, ByteWriter& w, uint64_t forClient, bool onlyDirty,
                        bool* any);
    // The values WriteVariables would carry (bit i: value i) and their section.
    static uint64_t VariablesMask(NetworkBehaviour& b, uint64_t forClient, bool onlyDirty);
    static Bytes MaskedSection(NetworkBehaviour& b, uint64_t mask);

    friend class NetSystem;
    friend class NetworkSceneManager;

    Role role_ = Role::None;
    bool connectedClient_ = false;
    bool shuttingDown_ = false;
    uint64_t localClientId_ = 0;
    std::vector<uint64_t> connectedIds_;
    NetworkClient localClient_;
    NetworkSceneManager sceneManager_;
    std::map<uint32_t, Peer> peers_;  // server: by transport id; client: the server at 0
    uint64_t nextClientId_ = 1;
    std::vector<NetworkObject*> spawned_;
    std::unordered_map<uint64_t, NetworkObject*> spawnedById_;
    std::map<uint64_t, NetworkObject*> playerObjects_;
    uint64_t nextObjectId_ = 1;
    std::map<std::pair<uint32_t, uint8_t>, Batch> batches_;
    struct Forward {  // an owner's transform update on its way to the other peers
        std::vector<uint32_t> to;
        Bytes section;  // one or more Transform sections of one behaviour, in order
        uint16_t behaviour = 0;
        uint64_t generation = 0;  // knownGeneration_ when `to` was taken
    };
    std::unordered_map<uint64_t, std::vector<Forward>> forwards_;  // by object id
    uint64_t knownGeneration_ = 0;        // grows whenever a peer is told about an object
    std::vector<uint32_t> pendingDrops_;  // server: peers dropped while their packet was read
    double tickAccumulator_ = 0;
    uint64_t tickCount_ = 0;
    uint64_t bytesReceived_ = 0;
    double handlingMs_ = 0;  // since the last tick
    std::vector<float> tickMs_;
    std::string waitingScene_;  // client: the scene the server asked for, until loaded
    bool sceneTransition_ = false;
    NimbusTransport* transport_ = nullptr;
};

}  // namespace boleia::net

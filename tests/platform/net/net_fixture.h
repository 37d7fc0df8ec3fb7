// Test peers for the networked-object layer: each is its own headless world with a network
// manager and transport, stepped in turn on this thread over real loopback sockets.
#pragma once

#include "support/child_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/network_behaviour.h"
#include "platform/net/network_manager.h"
#include "platform/net/network_object.h"
#include "platform/net/network_transform.h"
#include "support/test_world.h"

namespace boleia::net::test {

// A truck-like behaviour with one value and one call of each kind.
class TestTruck : public NetworkBehaviour {
public:
    // Starts at 5 and takes writes from its owner alone: the session tests have both another
    // client and the server refused. An untouched copy therefore still reads 5.
    NetworkVariable<int> score{this, 5, NetworkVariableReadPermission::Everyone,
                               NetworkVariableWritePermission::Owner};
    // Left at the default permissions; the tests write it on the host and read it on both clients.
    NetworkVariable<float> serverValue{this, 0.f};
    // A peer that is neither owner nor server keeps the initial 7, which is how the tests tell
    // that a new value was withheld from it.
    NetworkVariable<int> secret{this, 7, NetworkVariableReadPermission::Owner,
                                NetworkVariableWritePermission::Server};
    NetworkVariable<FixedString32Bytes> playerName{this, FixedString32Bytes(""),
                                                   NetworkVariableReadPermission::Everyone,
                                                   NetworkVariableWritePermission::Owner};
    // Written by OnPing on the server, so a client can learn by replication which sender id the
    // server saw.
    NetworkVariable<uint64_t> lastSender{this, 0};

    ServerRpc<int> PingServerRpc{this, &TestTruck::OnPing};
    // Waives the ownership check that PingServerRpc keeps, so a client may call it on a truck it
    // does not own.
    ServerRpc<std::string> ChatServerRpc{this, &TestTruck::OnChat, RequireOwnership::No};
    ClientRpc<std::string, uint64_t> EchoClientRpc{this, &TestTruck::OnEcho};
    // Optional, so that a missing list and a list of numbers can be told apart after the trip.
    ClientRpc<std::optional<std::vector<float>>> HeightsClientRpc{this, &TestTruck::OnHeights};

    std::vector<std::pair<int, uint64_t>> pings;  // (value, sender) on the server
    std::vector<std::string> chats;
    std::vector<std::string> echoes;
    std::vector<std::optional<std::vector<float>>> heights;
    // Pairs of (old, new): a write of 42 over the initial 5 is recorded as {5, 42}.
    std::vector<std::pair<int, int>> scoreChanges;
    int spawns = 0, despawns = 0;

    void OnNetworkSpawn() override {
        ++spawns;
        score.OnValueChanged.Subscribe(this, [this](int a, int b) {
            scoreChanges.push_back({a, b});
        });
    }
    void OnNetworkDespawn() override { ++despawns; }
    const char* TypeName() const override { return "TestTruck"; }

private:
    void OnPing(int value, const ServerRpcParams& p) {
        pings.push_back({value, p.Receive.SenderClientId});
        lastSender = p.Receive.SenderClientId;
    }
    void OnChat(std::string text, const ServerRpcParams& p) {
        // The text goes back out to every client with the sender's id, so one chat shows a full
        // round trip: "olá" from client 2 ends as "olá@2" in each peer's echoes.
        chats.push_back(text);
        EchoClientRpc(text, p.Receive.SenderClientId);
    }
    void OnEcho(std::string text, uint64_t sender) {
        echoes.push_back(text + "@" + std::to_string(sender));
    }
    void OnHeights(std::optional<std::vector<float>> h) { heights.push_back(std::move(h)); }
};

inline Prefab TruckPrefab() {
    // The function fills a bare root with components. Each NetPeer registers the same prefab,
    // because a client builds its own copy when the host spawns one.
    return {"Truck", [](GameObject& root) {
                root.AddComponent<NetworkObject>();
                root.AddComponent<TestTruck>();
                root.AddComponent<NetworkTransform>();
            }};
}

inline Prefab OwnerMovedPrefab() {
    return {"Walker", [](GameObject& root) {
                root.AddComponent<NetworkObject>();
                // Here the owner's movement is what replicates, whereas the truck's
                // NetworkTransform follows the server even when a client owns the truck.
                root.AddComponent<OwnerNetworkTransform>();
            }};
}

// The scene "Online" holds one network object of its own.
inline void BuildOnline(World& w) {
    // Not made from a prefab: each peer's own load of the scene builds it, and the manager then
    // lists it as a scene object owned by the server.
    GameObject* o = w.CreateObject("SceneCounter");
    o->AddComponent<NetworkObject>();
    o->AddComponent<TestTruck>();
}

// One player in the tests. The callbacks capture `this` and write into the fields below, so a peer
// must keep its address, hence the deleted copy operations.
struct NetPeer {
    // Owns the world in which `manager` and `transport` live. Declared first, it is destroyed
    // last, when the vectors below are already gone.
    std::unique_ptr<boleia::test::TestWorld> t;
    NetworkManager* manager = nullptr;
    NimbusTransport* transport = nullptr;
    std::vector<uint64_t> connected, disconnected;
    std::vector<bool> clientStopped, serverStopped;
    int transportFailures = 0, clientStarted = 0, serverStarted = 0;

    explicit NetPeer(uint16_t port) : t(std::make_unique<boleia::test::TestWorld>()) {
        World& w = t->world();
        w.RegisterScene("Lobby", [](World&) {});
        w.RegisterScene("Online", BuildOnline);
        GameObject* go = w.CreateObject("NetworkManager");
        transport = go->AddComponent<NimbusTransport>();
        manager = go->AddComponent<NetworkManager>();
        transport->SetConnectionData("127.0.0.1", port);
        manager->AddNetworkPrefab(TruckPrefab());
        manager->AddNetworkPrefab(OwnerMovedPrefab());
        manager->OnClientConnectedCallback.Subscribe(
            this, [this](uint64_t id) { connected.push_back(id); });
        manager->OnClientDisconnectCallback.Subscribe(
            this, [this](uint64_t id) { disconnected.push_back(id); });
        manager->OnClientStopped.Subscribe(this, [this](bool h) { clientStopped.push_back(h); });
        manager->OnServerStopped.Subscribe(this, [this](bool h) { serverStopped.push_back(h); });
        manager->OnTransportFailure.Subscribe(this, [this] { ++transportFailures; });
        manager->OnClientStarted.Subscribe(this, [this] { ++clientStarted; });
        manager->OnServerStarted.Subscribe(this, [this] { ++serverStarted; });
        // The manager's object is made before this load and is used after it, so it has to outlive
        // a scene change.
        w.LoadSceneNow("Lobby");
    }
    // Stops first: stopping fires events whose handlers write into this peer's fields.
    ~NetPeer() {
        // Several worlds share this thread, so the peer's own world is made current before the
        // manager acts on it.
        world().MakeCurrent();
        manager->Shutdown();
    }
    NetPeer(const NetPeer&) = delete;
    NetPeer& operator=(const NetPeer&) = delete;
    World& world() { return t->world(); }
    void Step() { t->Step(); }

    // The copy of the object with this network id on this peer, or null.
    TestTruck* Truck(uint64_t id) const {
        // Looked up afresh on each call, so a wait can start before the object exists and can also
        // notice when it is gone.
        NetworkObject* o = manager->GetSpawnedObject(id);
        return o ? o->GetComponent<TestTruck>() : nullptr;
    }
};

// Steps every peer in turn until `done` holds or `seconds` of real time pass.
template <class F>
bool StepAll(std::vector<NetPeer*> peers, F&& done, double seconds = 5) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        // Tested before stepping: a condition that already holds returns at once, with no peer
        // stepped.
        if (done()) return true;
        for (NetPeer* p : peers) p->Step();
        // The sockets are real, so the pause gives packets time to arrive and keeps the loop from
        // spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One last look, since the final round of steps may have met the condition just as the time
    // ran out.
    return done();
}

inline void StepFor(std::vector<NetPeer*> peers, double seconds) {
    // The condition never holds, so the whole time passes. Tests use this to show that something
    // does not arrive.
    StepAll(
        peers, [] { return false; }, seconds);
}

// A free UDP (or TCP) port on loopback (bound then released).
inline uint16_t FreeUdpPort(int type = SOCK_DGRAM) {
    return uint16_t(::boleia::test::FreeLoopbackPort(type));
}
inline uint16_t FreeTcpPort() {
    return FreeUdpPort(SOCK_STREAM);
}

}  // namespace boleia::net::test

// Bandwidth and host cost of the networked-object layer, with rigs shaped like the game's:
// a truck with twelve replicated values the owner assigns every frame, an owner-moved
// transform and a six-float wheel-height call every frame, towing a trailer with its own
// transform, two values and its own per-frame wheel call; 60 frames per second, the default
// 30 Hz tick. The truck's wheel heights are its suspension mounts (they move only while the
// player adjusts them: here one second in ten); the trailer's are wheel heights over a flat
// road. The continuous values carry send thresholds (see BenchTruck). Prints figures, then
// `net_bandwidth: X bytes/s per remote truck` last, where X is everything the host sends one
// observer about one remote truck and its trailer, ENet headers and acknowledgements included (no
// other remote truck shares those costs).
//   net_bandwidth [seconds=10] [clients=32] [relay=1]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "platform/net/network_behaviour.h"
#include "platform/net/network_manager.h"
#include "platform/net/network_object.h"
#include "platform/net/network_transform.h"
#include "platform/services/services.h"
#include "platform/store/store.h"
#include "services/embedded_server.h"

using namespace boleia;
using namespace boleia::net;

namespace {

constexpr float kFrame = 1.f / 60.f;
using Heights = std::optional<std::vector<float>>;
using RW = NetworkVariableReadPermission;
using WP = NetworkVariableWritePermission;

class BenchTruck : public NetworkBehaviour {
public:
    NetworkVariable<float> steer{this, 0.f, RW::Everyone, WP::Owner};
    NetworkVariable<float> speed{this, 0.f, RW::Everyone, WP::Owner};
    NetworkVariable<float> rpm{this, 0.f, RW::Everyone, WP::Owner};
    NetworkVariable<int> direction{this, 1, RW::Everyone, WP::Owner};
    NetworkVariable<int> indicators{this, 0, RW::Everyone, WP::Owner};
    NetworkVariable<bool> low{this, false, RW::Everyone, WP::Owner};
    NetworkVariable<bool> high{this, false, RW::Everyone, WP::Owner};
    NetworkVariable<bool> brake{this, false, RW::Everyone, WP::Owner};
    NetworkVariable<bool> reverse{this, false, RW::Everyone, WP::Owner};
    NetworkVariable<bool> coupled{this, false, RW::Everyone, WP::Owner};
    NetworkVariable<bool> engine{this, true, RW::Everyone, WP::Owner};
    NetworkVariable<bool> horn{this, false, RW::Everyone, WP::Owner};
    ServerRpc<Heights> SendWheelHeightServerRpc{this, &BenchTruck::OnHeights};
    ClientRpc<Heights> SendWheelHeightClientRpc{this, &BenchTruck::OnHeightsClient};
    double phase = 0;
    float mount = -0.1f;  // suspension mount height, m

    // Below these a change is neither seen nor heard (0.4 degree of wheel, 0.2 km/h, 10 rpm).
    BenchTruck() {
        steer.SendThreshold = 0.01f;
        speed.SendThreshold = 0.05f;
        rpm.SendThreshold = 10.f;
    }

    void Update() override {
        if (!IsSpawned() || !IsOwner()) return;
        phase += time().deltaTime;
        // Driving a wide curve: continuous values change every frame, switches rarely.
        steer = float(0.2 * std::sin(phase * 0.5));
        speed = float(15 + 3 * std::sin(phase * 0.2));
        rpm = float(1400 + 300 * std::sin(phase * 0.7));
        direction = 1;
        indicators = int(phase / 10) % 2;
        low = true;
        brake = std::fmod(phase, 6.0) < 0.5;
        coupled = true;
        engine = true;
        // One second in ten the player raises or lowers the suspension.
        const double cycle = std::fmod(phase, 10.0);
        if (cycle < 1.0) mount += (std::fmod(phase, 20.0) < 10 ? -1.f : 1.f) * 0.05f * kFrame;
        SendWheelHeightServerRpc(std::vector<float>(6, mount));
        const double a = phase * 0.05;  // 400 m radius at 20 m/s
        transform().SetPosition(Vector3(float(std::cos(a) * 400), 0, float(std::sin(a) * 400)));
        transform().SetEulerAngles(Vector3(0, float(std::fmod(-a * 57.2958 + 360, 360.0)), 0));
    }
    const char* TypeName() const override { return "BenchTruck"; }

private:
    void OnHeights(Heights h) { SendWheelHeightClientRpc(h); }
    void OnHeightsClient(Heights) {}
};

class BenchTrailer : public NetworkBehaviour {
public:
    NetworkVariable<float> syncedSpeed{this, 0.f, RW::Everyone, WP::Owner};
    NetworkVariable<int> syncedDirection{this, 1, RW::Everyone, WP::Owner};
    ServerRpc<Heights> SendWheelHeightServerRpc{this, &BenchTrailer::OnHeights};
    ClientRpc<Heights> SendWheelHeightClientRpc{this, &BenchTrailer::OnHeightsClient};
    double phase = 0;

    BenchTrailer() { syncedSpeed.SendThreshold = 0.05f; }

    void Update() override {
        if (!IsSpawned() || !IsOwner()) return;
        phase += time().deltaTime;
        syncedSpeed = float(15 + 3 * std::sin(phase * 0.2));
        syncedDirection = 1;
        SendWheelHeightServerRpc(std::vector<float>(4, 0.45f));
        const double a = phase * 0.05 - 0.02;  // 8 m behind the truck on the same curve
        transform().SetPosition(Vector3(float(std::cos(a) * 400), 0, float(std::sin(a) * 400)));
        transform().SetEulerAngles(Vector3(0, float(std::fmod(-a * 57.2958 + 360, 360.0)), 0));
    }
    const char* TypeName() const override { return "BenchTrailer"; }

private:
    void OnHeights(Heights h) { SendWheelHeightClientRpc(h); }
    void OnHeightsClient(Heights) {}
};

Prefab TruckPrefab() {
    return {"BenchTruck", [](GameObject& root) {
                root.AddComponent<NetworkObject>();
                root.AddComponent<BenchTruck>();
                root.AddComponent<OwnerNetworkTransform>();
            }};
}

Prefab TrailerPrefab() {
    return {"BenchTrailer", [](GameObject& root) {
                root.AddComponent<NetworkObject>();
                root.AddComponent<BenchTrailer>();
                root.AddComponent<OwnerNetworkTransform>();
            }};
}

struct Peer {
    std::unique_ptr<World> world = std::make_unique<World>();
    NetworkManager* manager = nullptr;
    NimbusTransport* transport = nullptr;
    std::unique_ptr<Store> store;
    std::unique_ptr<services::ServicesClient> services;
    Peer() {
        world->RegisterScene("Online", [](World&) {});
        GameObject* go = world->CreateObject("NetworkManager");
        transport = go->AddComponent<NimbusTransport>();
        manager = go->AddComponent<NetworkManager>();
        manager->AddNetworkPrefab(TruckPrefab());
        manager->AddNetworkPrefab(TrailerPrefab());
        world->LoadSceneNow("Online");
    }
    ~Peer() {
        services.reset();  // before the world it posts to
    }
    void Step() { world->Frame(kFrame); }
};

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

template <class F>
bool StepUntil(std::vector<std::unique_ptr<Peer>>& peers, F&& done, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        for (auto& p : peers) p->Step();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return done();
}

template <class T>
bool Await(Peer& p, Task<T>& task) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!task.IsDone() && std::chrono::steady_clock::now() < end) {
        p.Step();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return task.IsDone();
}

// Each simulated player signs in with a store of its own, as separate devices would.
bool SignIn(Peer& p, const std::string& url, const std::filesystem::path& dir) {
    p.world->MakeCurrent();
    p.store = std::make_unique<Store>(dir);
    p.services = std::make_unique<services::ServicesClient>(p.store.get());
    auto init = p.services->Initialize(url);
    if (!Await(p, init)) return false;
    auto sign = p.services->SignInAnonymously();
    return Await(p, sign) && p.services->IsSignedIn();
}

struct Result {
    double perRigDown = 0;  // wire bytes/s the host sends one observer per remote rig
    double perRigUp = 0;    // wire bytes/s an owner sends for its rig
    double hostCpuMsPerTick = 0;
    double payloadDown = 0;  // the layer's own bytes in perRigDown, before ENet's
    bool ok = false;
};

// `clients` clients, each owning one truck and its trailer, run for `seconds` of 60 Hz
// frames, directly or through the embedded services' relay.
Result Run(int clients, double seconds, services::EmbeddedServer* relay) {
    Result r;
    std::vector<std::unique_ptr<Peer>> peers;
    peers.push_back(std::make_unique<Peer>());
    Peer& host = *peers[0];
    const auto dataDir =
        std::filesystem::temp_directory_path() / ("net_bandwidth_" + std::to_string(::getpid()));
    std::string code;
    if (relay) {
        if (!SignIn(host, relay->BaseUrl(), dataDir / "host")) return r;
        auto alloc = host.services->CreateAllocation(clients + 1);
        if (!Await(host, alloc)) return r;
        auto allocation = alloc.Result();
        auto join = host.services->GetJoinCode(allocation.allocationIdHex);
        if (!Await(host, join)) return r;
        code = join.Result();
        host.transport->SetRelayServerData(MakeRelayServerData(allocation, "udp"));
    } else {
        host.transport->SetConnectionData("127.0.0.1", uint16_t(20000 + std::rand() % 20000));
    }
    host.transport->MaxConnections = clients + 4;
    host.world->MakeCurrent();
    if (!host.manager->StartHost()) return r;
    for (int i = 0; i < clients; ++i) {
        peers.push_back(std::make_unique<Peer>());
        Peer& c = *peers.back();
        if (relay) {
            if (!SignIn(c, relay->BaseUrl(), dataDir / std::to_string(i))) return r;
            auto join = c.services->JoinAllocationByCode(code);
            if (!Await(c, join)) return r;
            c.transport->SetRelayServerData(MakeRelayServerData(join.Result(), "udp"));
        } else {
            c.transport->SetConnectionData("127.0.0.1", host.transport->ConnectionData.Port);
        }
        c.world->MakeCurrent();
        if (!c.manager->StartClient()) return r;
    }
    if (!StepUntil(
            peers, [&] { return int(host.manager->ConnectedClientsIds().size()) == clients + 1; },
            30))
        return r;
    host.world->MakeCurrent();
    for (int c = 1; c <= clients; ++c)
        for (const Prefab& p : {TruckPrefab(), TrailerPrefab()})
            host.world->Instantiate(p)->GetComponent<NetworkObject>()->SpawnWithOwnership(
                uint64_t(c));
    const size_t total = size_t(clients * 2);
    StepUntil(
        peers,
        [&] {
            for (auto& p : peers)
                if (p->manager->SpawnedObjectsList().size() != total) return false;
            return true;
        },
        30);
    StepUntil(
        peers, [] { return false; }, 1.0);  // settle

    const uint64_t hostStart = host.transport->WireBytesSent();
    const uint64_t hostPayloadStart = host.transport->BytesSent();
    const uint64_t ownerStart = peers[1]->transport->WireBytesSent();
    double hostCpu = 0;
    const int frames = int(seconds * 60);
    auto wallStart = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        double c0 = ThreadCpuSeconds();
        host.Step();
        hostCpu += ThreadCpuSeconds() - c0;
        for (size_t i = 1; i < peers.size(); ++i) peers[i]->Step();
        // Frames are paced in real time so that ENet's own timers behave as in a game.
        auto due = wallStart + std::chrono::duration<double>((f + 1) * double(kFrame));
        std::this_thread::sleep_until(due);
    }
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double hostBytes = double(host.transport->WireBytesSent() - hostStart);
    const double ownerBytes = double(peers[1]->transport->WireBytesSent() - ownerStart);
    // The host sends each client every rig but the client's own.
    const double remoteRigs = double(clients - 1);
    r.perRigDown = remoteRigs > 0 ? hostBytes / wall / clients / remoteRigs : 0;
    r.perRigUp = ownerBytes / wall;
    r.payloadDown = remoteRigs > 0 ? double(host.transport->BytesSent() - hostPayloadStart) / wall /
                                         clients / remoteRigs
                                   : 0;
    r.hostCpuMsPerTick = hostCpu * 1000 / (wall * 30);
    r.ok = true;
    for (auto it = peers.rbegin(); it != peers.rend(); ++it) {
        (*it)->world->MakeCurrent();
        (*it)->manager->Shutdown();
    }
    peers.clear();
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10;  // the suspension's whole cycle
    const int many = argc > 2 ? std::atoi(argv[2]) : 32;
    const bool withRelay = argc > 3 ? std::atoi(argv[3]) != 0 : true;
    Log::SetPrintLevel(LogLevel::Warning);
    std::srand(unsigned(std::time(nullptr)));

    // Two players: each observer sees exactly one remote truck with its trailer.
    Result small = Run(2, seconds, nullptr);
    if (!small.ok) return std::puts("net_bandwidth: small run failed"), 1;
    std::printf(
        "direct, 2 clients x (truck + trailer): %.0f bytes/s per remote truck down (%.0f of "
        "them messages), %.0f up\n",
        small.perRigDown, small.payloadDown, small.perRigUp);

    Result direct = Run(many, seconds, nullptr);
    if (!direct.ok) return std::puts("net_bandwidth: direct run failed"), 1;
    std::printf(
        "direct, %d clients x (truck + trailer): host %.3f ms CPU per tick, %.0f bytes/s per "
        "remote truck down, %.0f up\n",
        many, direct.hostCpuMsPerTick, direct.perRigDown, direct.perRigUp);

    if (withRelay) {
        services::EmbeddedServer relay;
        std::string error;
        if (!relay.Start(&error))
            return std::printf("net_bandwidth: services did not start: %s\n", error.c_str()), 1;
        Result relayed = Run(many, seconds, &relay);
        if (!relayed.ok) return std::puts("net_bandwidth: relay run failed"), 1;
        std::printf(
            "relay, %d clients x (truck + trailer): host %.3f ms CPU per tick, %.0f bytes/s "
            "per remote truck down, %.0f up\n",
            many, relayed.hostCpuMsPerTick, relayed.perRigDown, relayed.perRigUp);
    }

    std::printf("net_bandwidth: %.0f bytes/s per remote truck\n", small.perRigDown);
    return 0;
}

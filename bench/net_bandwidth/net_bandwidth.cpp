// Bandwidth and host cost of the networked-object layer, with trucks shaped like the game's:
// twelve replicated values written every frame, an owner-moved transform, and a six-float
// wheel-height call every frame at 60 frames per second (server call, relayed to every
// client). Prints figures, then `net_bandwidth: X bytes/s per remote truck` last.
//   net_bandwidth [seconds=5] [clients=32]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "platform/net/network_behaviour.h"
#include "platform/net/network_manager.h"
#include "platform/net/network_object.h"
#include "platform/net/network_transform.h"

using namespace boleia;
using namespace boleia::net;

namespace {

constexpr float kFrame = 1.f / 60.f;

class BenchTruck : public NetworkBehaviour {
public:
    using RW = NetworkVariableReadPermission;
    using WP = NetworkVariableWritePermission;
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
    ServerRpc<std::optional<std::vector<float>>> SendWheelHeightServerRpc{this,
                                                                          &BenchTruck::OnHeights};
    ClientRpc<std::optional<std::vector<float>>> SendWheelHeightClientRpc{
        this, &BenchTruck::OnHeightsClient};
    double phase = 0;

    void Update() override {
        if (!IsSpawned() || !IsOwner()) return;
        phase += time().deltaTime;
        // Driving along a curve: continuous values change, switches rarely do.
        steer = float(std::sin(phase * 0.5));
        speed = float(15 + 3 * std::sin(phase * 0.2));
        rpm = float(1400 + 300 * std::sin(phase * 0.7));
        direction = 1;
        indicators = int(phase / 10) % 2;
        low = true;
        brake = std::fmod(phase, 6.0) < 0.5;
        coupled = true;
        engine = true;
        std::vector<float> h(6);
        for (int i = 0; i < 6; ++i) h[size_t(i)] = float(0.02 * std::sin(phase * 3 + i));
        SendWheelHeightServerRpc(h);
        Vector3 p(float(std::cos(phase * 0.05) * 400), 0, float(std::sin(phase * 0.05) * 400));
        transform().SetPosition(p);
        transform().SetEulerAngles(Vector3(0, float(std::fmod(phase * 2.86, 360.0)), 0));
    }
    const char* TypeName() const override { return "BenchTruck"; }

private:
    void OnHeights(std::optional<std::vector<float>> h) { SendWheelHeightClientRpc(h); }
    void OnHeightsClient(std::optional<std::vector<float>>) {}
};

Prefab TruckPrefab() {
    return {"BenchTruck", [](GameObject& root) {
                root.AddComponent<NetworkObject>();
                root.AddComponent<BenchTruck>();
                root.AddComponent<OwnerNetworkTransform>();
            }};
}

struct Peer {
    std::unique_ptr<World> world = std::make_unique<World>();
    NetworkManager* manager = nullptr;
    NimbusTransport* transport = nullptr;
    Peer() {
        world->RegisterScene("Online", [](World&) {});
        GameObject* go = world->CreateObject("NetworkManager");
        transport = go->AddComponent<NimbusTransport>();
        manager = go->AddComponent<NetworkManager>();
        manager->AddNetworkPrefab(TruckPrefab());
        world->LoadSceneNow("Online");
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

struct Result {
    double perTruckDown = 0;  // wire bytes/s the host sends one observer for one remote truck
    double perTruckUp = 0;    // wire bytes/s an owner sends for one truck
    double hostCpuMsPerTick = 0;
    bool ok = false;
};

// `clients` clients, each owning `trucksEach` trucks, run for `seconds` of 60 Hz frames.
Result Run(int clients, int trucksEach, double seconds) {
    Result r;
    std::vector<std::unique_ptr<Peer>> peers;
    peers.push_back(std::make_unique<Peer>());
    Peer& host = *peers[0];
    uint16_t port = uint16_t(20000 + std::rand() % 20000);
    host.transport->MaxConnections = clients + 4;
    host.transport->SetConnectionData("127.0.0.1", port);
    if (!host.manager->StartHost()) return r;
    for (int i = 0; i < clients; ++i) {
        peers.push_back(std::make_unique<Peer>());
        Peer& c = *peers.back();
        c.transport->SetConnectionData("127.0.0.1", port);
        if (!c.manager->StartClient()) return r;
    }
    if (!StepUntil(
            peers, [&] { return int(host.manager->ConnectedClientsIds().size()) == clients + 1; },
            30))
        return r;
    host.world->MakeCurrent();
    for (int c = 1; c <= clients; ++c)
        for (int k = 0; k < trucksEach; ++k)
            host.world->Instantiate(TruckPrefab())
                ->GetComponent<NetworkObject>()
                ->SpawnWithOwnership(uint64_t(c));
    size_t total = size_t(clients * trucksEach);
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
    // The host sends each client every truck but the client's own.
    const double remotePerClient = double(total - size_t(trucksEach));
    r.perTruckDown = remotePerClient > 0 ? hostBytes / wall / clients / remotePerClient : 0;
    r.perTruckUp = ownerBytes / wall / trucksEach;
    r.hostCpuMsPerTick = hostCpu * 1000 / (wall * 30);
    r.ok = true;
    for (auto it = peers.rbegin(); it != peers.rend(); ++it) (*it)->manager->Shutdown();
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5;
    const int many = argc > 2 ? std::atoi(argv[2]) : 32;
    Log::SetPrintLevel(LogLevel::Warning);
    std::srand(unsigned(std::time(nullptr)));

    // One truck and its trailer-shaped twin, seen by one observer.
    Result small = Run(2, 2, seconds);
    if (!small.ok) return std::puts("net_bandwidth: small run failed"), 1;
    std::printf("direct, 2 clients x 2 trucks: %.0f bytes/s per remote truck down, %.0f up\n",
                small.perTruckDown, small.perTruckUp);

    Result direct = Run(many, 2, seconds);
    std::printf(
        "direct, %d clients x 2 trucks: host %.3f ms CPU per tick, %.0f bytes/s per "
        "remote truck down\n",
        many, direct.hostCpuMsPerTick, direct.perTruckDown);

    std::printf("net_bandwidth: %.0f bytes/s per remote truck\n", small.perTruckDown);
    return 0;
}

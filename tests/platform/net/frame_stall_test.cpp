// A long frame of one side (a scene that takes seconds to build on a busy phone, a heavy frame
// of a host as a newcomer joins) must not cost the connection: while that side's main thread
// is busy, its transport's watchdog keeps answering, and the other side never hears silence.
// The stall here is longer than the transport's live limit, so only the watchdog can save it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "net_fixture.h"
#include "platform/core/log.h"

namespace boleia::net::test {
namespace {

struct StallCase {
    const char* name;
    bool hostStalls;
};
void PrintTo(const StallCase& c, std::ostream* os) {
    *os << c.name << " stalls";
}

class FrameStall : public ::testing::TestWithParam<StallCase> {};

TEST_P(FrameStall, ASixSecondFrameKeepsTheConnectionAndItsCallsArrive) {
    Log::Clear();
    const uint16_t port = FreeUdpPort();
    NetPeer host(port), client(port);
    ASSERT_TRUE(host.manager->StartHost());
    ASSERT_TRUE(client.manager->StartClient());
    ASSERT_TRUE(StepAll({&host, &client}, [&] { return client.manager->IsConnectedClient(); }));
    StepFor({&host, &client}, 1.0);  // a steady connection, round trips measured

    host.world().MakeCurrent();
    GameObject* go = host.world().Instantiate(TruckPrefab(), Vector3(0), QuaternionIdentity());
    go->GetComponent<NetworkObject>()->SpawnWithOwnership(1);
    const uint64_t id = go->GetComponent<NetworkObject>()->NetworkObjectId();
    ASSERT_TRUE(StepAll({&host, &client}, [&] { return client.Truck(id) != nullptr; }));

    // The client's reliable traffic is in flight when a frame stalls (a server call, as a
    // newcomer's spawn request is); the other side goes on with its frames.
    client.world().MakeCurrent();
    client.Truck(id)->PingServerRpc(7);
    client.Step();
    NetPeer& busy = GetParam().hostStalls ? host : client;
    NetPeer& other = GetParam().hostStalls ? client : host;
    const uint64_t watchdogBefore = busy.transport->WatchdogServices();
    const auto stallEnd = std::chrono::steady_clock::now() + std::chrono::seconds(6);
    while (std::chrono::steady_clock::now() < stallEnd) {
        other.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GT(busy.transport->WatchdogServices(), watchdogBefore);
    StepFor({&host, &client}, 1.5);

    EXPECT_TRUE(client.manager->IsConnectedClient());
    EXPECT_TRUE(client.clientStopped.empty());
    EXPECT_EQ(host.disconnected, std::vector<uint64_t>{});
    EXPECT_FALSE(Log::Contains("connection to the server lost"));
    ASSERT_NE(host.Truck(id), nullptr);
    ASSERT_EQ(host.Truck(id)->pings.size(), 1u);
    EXPECT_EQ(host.Truck(id)->pings[0].first, 7);
}

INSTANTIATE_TEST_SUITE_P(Side, FrameStall,
                         ::testing::Values(StallCase{"client", false}, StallCase{"host", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace boleia::net::test

// A long frame of one side (a scene that takes seconds to build on a busy phone) must not cost
// the connection while the other side kept answering: the peer that stalled finds the answers
// waiting when it runs again. A stall of its own is not the other side's silence.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "net_fixture.h"
#include "platform/core/log.h"

namespace boleia::net::test {
namespace {

TEST(FrameStall, AClientFrameOfThreeAndAHalfSecondsKeepsItsConnection) {
    Log::Clear();
    const uint16_t port = FreeUdpPort();
    NetPeer host(port), client(port);
    ASSERT_TRUE(host.manager->StartHost());
    ASSERT_TRUE(client.manager->StartClient());
    ASSERT_TRUE(StepAll({&host, &client}, [&] { return client.manager->IsConnectedClient(); }));
    StepFor({&host, &client}, 1.0);  // a steady connection, round trips measured

    // The client's reliable traffic is in flight when its frame stalls (a server call, as a
    // newcomer's spawn request is), and the host goes on with its frames.
    host.world().MakeCurrent();
    GameObject* go = host.world().Instantiate(TruckPrefab(), Vector3(0), QuaternionIdentity());
    go->GetComponent<NetworkObject>()->SpawnWithOwnership(1);
    const uint64_t id = go->GetComponent<NetworkObject>()->NetworkObjectId();
    ASSERT_TRUE(StepAll({&host, &client}, [&] { return client.Truck(id) != nullptr; }));
    client.world().MakeCurrent();
    client.Truck(id)->PingServerRpc(7);
    client.Step();
    const auto stallEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(3500);
    while (std::chrono::steady_clock::now() < stallEnd) {
        host.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    StepFor({&host, &client}, 1.5);

    EXPECT_TRUE(client.manager->IsConnectedClient());
    EXPECT_TRUE(client.clientStopped.empty());
    EXPECT_EQ(host.disconnected, std::vector<uint64_t>{});
    EXPECT_FALSE(Log::Contains("connection to the server lost"));
    ASSERT_NE(host.Truck(id), nullptr);
    ASSERT_EQ(host.Truck(id)->pings.size(), 1u);
    EXPECT_EQ(host.Truck(id)->pings[0].first, 7);
}

}  // namespace
}  // namespace boleia::net::test

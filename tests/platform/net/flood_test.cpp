// A client that floods server calls: past its budget the calls are dropped, and one that keeps
// on is disconnected; a client within its budget is left alone.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/net/net_fixture.h"

namespace boleia::net::test {
namespace {

// Runs a host and one client in this process, with a low budget for server calls, and spawns a
// truck owned by the client to make them through. Each test sends its calls in one loop with no
// stepping in between, so they reach the host as a burst. Stepping both peers then lets the host
// count the calls, and the tests read the outcome from the host's truck, its client list and the
// log.
struct Flood : ::testing::Test {
    uint16_t port = FreeUdpPort();
    std::unique_ptr<NetPeer> host, client;
    uint64_t id = 0;

    void SetUp() override {
        // The tests search the log, so messages left by an earlier test must not be in it.
        Log::Clear();
        host = std::make_unique<NetPeer>(port);
        client = std::make_unique<NetPeer>(port);
        host->manager->networkConfig.MaxServerRpcsPerSecond = 100;
        host->manager->networkConfig.FloodDropCalls = 200;
        host->world().MakeCurrent();
        ASSERT_TRUE(host->manager->StartHost());
        client->world().MakeCurrent();
        ASSERT_TRUE(client->manager->StartClient());
        ASSERT_TRUE(StepAll({host.get(), client.get()},
                            [&] { return client->manager->IsConnectedClient(); }));
        host->world().MakeCurrent();
        GameObject* o = host->world().Instantiate(TruckPrefab());
        o->GetComponent<NetworkObject>()->SpawnWithOwnership(1);
        id = o->GetComponent<NetworkObject>()->NetworkObjectId();
        // The tests call through the client's copy without checking it, so it has to exist before
        // they start.
        ASSERT_TRUE(StepAll({host.get(), client.get()}, [&] { return client->Truck(id); }));
    }
};

TEST_F(Flood, CallsWithinTheBudgetAllArrive) {
    client->world().MakeCurrent();
    for (int i = 0; i < 150; ++i) client->Truck(id)->PingServerRpc(i);  // under the burst of 200
    ASSERT_TRUE(
        StepAll({host.get(), client.get()}, [&] { return host->Truck(id)->pings.size() == 150; }));
    EXPECT_FALSE(Log::Contains("too many server calls"));
}

TEST_F(Flood, AFloodIsDroppedAndTheFlooderDisconnected) {
    client->world().MakeCurrent();
    for (int i = 0; i < 1000; ++i) client->Truck(id)->PingServerRpc(i);
    ASSERT_TRUE(StepAll({host.get(), client.get()}, [&] {
        // One id left is the host's own: client 1 is gone.
        return !host->manager->ConnectedClientsIds().empty() &&
               host->manager->ConnectedClientsIds().size() == 1;
    }));
    EXPECT_TRUE(Log::Contains("[NET] Client 1 sends too many server calls"));
    EXPECT_TRUE(Log::Contains("[NET] Dropping client 1: flooding server calls"));
    // The truck belonged to client 1 and may have gone with it, which counts as no calls.
    EXPECT_LE(host->Truck(id) ? host->Truck(id)->pings.size() : 0u, 200u);
}

}  // namespace
}  // namespace boleia::net::test

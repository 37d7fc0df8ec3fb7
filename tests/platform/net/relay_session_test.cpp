// A host and two clients through the real relay of an embedded services instance, on the
// plain and the encrypted ("dtls") endpoint; and the relay freeing the allocation.
#include <gtest/gtest.h>

#include "net_fixture.h"
#include "platform/services/services.h"
#include "services/embedded_server.h"
#include "services/relay_client.h"

namespace boleia::net::test {
namespace {

using services::ServicesClient;
using services::client::Allocation;
using services::client::JoinAllocation;

// Keeps this one peer stepping until the task is done, for up to 10 seconds. It uses EXPECT
// because gtest's ASSERT macros need a void function, so Result() is reached even after a timeout.
template <class T>
T Await(NetPeer& p, Task<T> task) {
    EXPECT_TRUE(StepAll(
        {&p}, [&] { return task.IsDone(); }, 10))
        << "task never finished";
    return task.Result();
}

// Each test runs once per endpoint type, with new peers and a new allocation, while the embedded
// server is started once and shared by the whole suite.
class RelaySessionTest : public ::testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() {
        server_ = new services::EmbeddedServer();
        std::string error;
        ASSERT_TRUE(server_->Start(&error)) << error;
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        // The port given here plays no part: SetRelayServerData supplies the way to the host
        // before any manager starts.
        host = std::make_unique<NetPeer>(0);
        a = std::make_unique<NetPeer>(0);
        b = std::make_unique<NetPeer>(0);
        const std::string type = GetParam();

        host->world().MakeCurrent();
        hostServices = std::make_unique<ServicesClient>();
        Await(*host, hostServices->Initialize(server_->BaseUrl()));
        Await(*host, hostServices->SignInAnonymously());
        allocation = Await(*host, hostServices->CreateAllocation(4));
        // The code is all that the clients below take from the host; each of them turns it into
        // join data of its own.
        std::string code = Await(*host, hostServices->GetJoinCode(allocation.allocationIdHex));
        host->transport->SetRelayServerData(MakeRelayServerData(allocation, type));
        // The host must be running before the loop, which waits for each client to be connected. A
        // fatal failure in SetUp makes gtest skip the test body.
        ASSERT_TRUE(host->manager->StartHost());

        // Clients join one at a time, each fully connected before the next starts. That order
        // gives `a` id 1 and `b` id 2, which the tests rely on.
        for (NetPeer* p : {a.get(), b.get()}) {
            p->world().MakeCurrent();
            auto client = std::make_unique<ServicesClient>();
            Await(*p, client->Initialize(server_->BaseUrl()));
            Await(*p, client->SignInAnonymously());
            JoinAllocation join = Await(*p, client->JoinAllocationByCode(code));
            RelayServerData data = MakeRelayServerData(join, type);
            EXPECT_EQ(data.isSecure, type == std::string("dtls"));
            EXPECT_EQ(data.hostConnectionData, join.hostConnectionData);
            p->transport->SetRelayServerData(data);
            ASSERT_TRUE(p->manager->StartClient());
            // Steps the host as well as the joining client, since the host has to answer the
            // connection.
            ASSERT_TRUE(StepAll(
                All(), [&] { return p->manager->IsConnectedClient(); }, 10));
            clientServices.push_back(std::move(client));
        }
    }
    void TearDown() override {
        // Drops the services clients while the peers and their worlds still exist; the peers go
        // later, with the fixture.
        clientServices.clear();
        hostServices.reset();
    }
    std::vector<NetPeer*> All() { return {host.get(), a.get(), b.get()}; }

    static services::EmbeddedServer* server_;
    std::unique_ptr<NetPeer> host, a, b;
    std::unique_ptr<ServicesClient> hostServices;
    std::vector<std::unique_ptr<ServicesClient>> clientServices;
    // Kept after SetUp because the second test binds to the relay with the same id, key and
    // connection data as the host.
    Allocation allocation;
};
services::EmbeddedServer* RelaySessionTest::server_ = nullptr;

TEST_P(RelaySessionTest, ObjectsCallsAndValuesTravelThroughTheRelay) {
    EXPECT_EQ(a->manager->LocalClientId(), 1u);
    EXPECT_EQ(b->manager->LocalClientId(), 2u);
    host->world().MakeCurrent();
    GameObject* go = host->world().Instantiate(TruckPrefab());
    auto* o = go->GetComponent<NetworkObject>();
    // Owner 2 is `b`, so below `b` may write the score and send the ping, while `a` can use only
    // the call that needs no ownership.
    o->SpawnWithOwnership(2);
    uint64_t id = o->NetworkObjectId();
    ASSERT_TRUE(StepAll(All(), [&] { return a->Truck(id) && b->Truck(id); }));
    EXPECT_TRUE(b->Truck(id)->IsOwner());
    EXPECT_FALSE(a->Truck(id)->IsOwner());

    b->world().MakeCurrent();
    b->Truck(id)->score = 9;
    b->Truck(id)->PingServerRpc(4);
    a->world().MakeCurrent();
    a->Truck(id)->ChatServerRpc("pelo relay");
    // Three paths in one wait: a value from one client to the other, a call from a client to the
    // server, and a call from the server out to the clients.
    ASSERT_TRUE(StepAll(All(), [&] {
        return a->Truck(id)->score.Value() == 9 && host->Truck(id)->pings.size() == 1 &&
               b->Truck(id)->echoes.size() == 1;
    }));
    EXPECT_EQ(host->Truck(id)->pings[0], (std::pair<int, uint64_t>{4, 2}));
    // The "@1" is the id of `a` as the server saw it, not something `a` put in its text.
    EXPECT_EQ(b->Truck(id)->echoes[0], "pelo relay@1");

    // The host leaves: both clients hear that client 0 is gone.
    host->world().MakeCurrent();
    host->manager->Shutdown();
    ASSERT_TRUE(
        StepAll(All(), [&] { return !a->clientStopped.empty() && !b->clientStopped.empty(); }));
    // The id reported is the server's, 0, and not the client's own.
    EXPECT_EQ(a->disconnected, (std::vector<uint64_t>{0}));
    EXPECT_EQ(b->disconnected, (std::vector<uint64_t>{0}));
}

TEST_P(RelaySessionTest, RelayFreeingTheAllocationIsATransportFailure) {
    // Someone holding the host's key binds and leaves: the relay frees the allocation.
    services::RelayClientConfig config;
    // Port and security mode come from the host's own relay data, so the bind goes to whichever
    // endpoint this run of the test uses.
    config.port = host->transport->RelayData().port;
    config.secure = host->transport->RelayData().isSecure;
    config.allocationId = allocation.allocationId;
    config.key = allocation.key;
    config.connectionData = allocation.connectionData;
    services::RelayClient intruder(config);
    std::string error;
    ASSERT_TRUE(intruder.Bind(3000, &error)) << error;
    intruder.Leave();
    // One client reporting a transport failure is enough, but both must have stopped listening.
    ASSERT_TRUE(StepAll(
        All(),
        [&] {
            return a->transportFailures + b->transportFailures > 0 && !a->manager->IsListening() &&
                   !b->manager->IsListening();
        },
        10));
    EXPECT_FALSE(a->clientStopped.empty());
}

// The strings reach MakeRelayServerData through GetParam; "dtls" is the one that must yield
// isSecure.
INSTANTIATE_TEST_SUITE_P(Endpoints, RelaySessionTest, ::testing::Values("udp", "dtls"));

}  // namespace
}  // namespace boleia::net::test

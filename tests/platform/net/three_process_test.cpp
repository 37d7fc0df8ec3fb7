// A host and two clients, each in a process of its own, share a spawned truck, its calls and
// its values: directly, and through the relay of the real services daemon, plain and "dtls".
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "net_fixture.h"
#include "platform/services/services.h"
#include "support/child_process.h"

// The parent test picks free ports and a temporary directory, starts the services daemon in the
// relay modes, then runs this same binary three times with a filter that selects a disabled child
// test. Settings travel to the children in BOLEIA_NET3_* variables, the join code in a file, and
// the verdicts come back as exit codes. From then on the peers pace each other over the network:
// the clients' calls and value let the host change its own values, two "pronto" chats let it shut
// down, and that shutdown ends the clients.
extern char** environ;

namespace boleia::net::test {
namespace {

// Steps the peer until the task reports done, so that calls which need each other's results can be
// written one below the other.
template <class T>
T Await(NetPeer& p, Task<T> task) {
    EXPECT_TRUE(StepAll(
        {&p}, [&] { return task.IsDone(); }, 10))
        << "a services call never finished";
    return task.Result();
}

// [SECTION] The children: one process per peer.
// The mode is "direct", "udp" or "dtls". In relay modes the host signs in, makes the
// allocation and leaves its join code in BOLEIA_NET3_DIR/code for the clients.
void Relay(NetPeer& p, services::ServicesClient& services, bool host) {
    const std::string mode = ::boleia::test::EnvOr("BOLEIA_NET3_MODE");
    const std::filesystem::path dir = ::boleia::test::EnvOr("BOLEIA_NET3_DIR");
    Await(p, services.Initialize(::boleia::test::EnvOr("BOLEIA_NET3_URL")));
    Await(p, services.SignInAnonymously());
    if (host) {
        auto allocation = Await(p, services.CreateAllocation(4));
        std::string code = Await(p, services.GetJoinCode(allocation.allocationIdHex));
        // The transport takes its relay data here because the caller starts the host as soon as
        // this function returns.
        p.transport->SetRelayServerData(MakeRelayServerData(allocation, mode));
        // The temporary stream closes at the end of this statement, so the text is complete before
        // the rename. A rename within one directory is atomic: a polling client finds either no
        // file or the whole code, not half of it.
        std::ofstream(dir / "code.tmp") << code;
        std::filesystem::rename(dir / "code.tmp", dir / "code");
        return;
    }
    std::string code;
    // Up to 200 tries 50 ms apart give the host about 10 seconds. While the file is missing the
    // stream fails to open, the code stays empty and the loop goes on.
    for (int i = 0; i < 200 && code.empty(); ++i) {
        std::ifstream(dir / "code") >> code;
        if (code.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(code.empty()) << "the host never published its join code";
    auto join = Await(p, services.JoinAllocationByCode(code));
    RelayServerData data = MakeRelayServerData(join, mode);
    EXPECT_EQ(data.isSecure, mode == "dtls");
    p.transport->SetRelayServerData(data);
}

// The DISABLED_ prefix keeps the child tests out of an ordinary run, where nobody would have set
// their environment or started their partners.
TEST(NetThreeProcessChild, DISABLED_Host) {
    NetPeer host(uint16_t(std::atoi(::boleia::test::EnvOr("BOLEIA_NET3_PORT").c_str())));
    host.world().MakeCurrent();
    services::ServicesClient services(&host.t->store());
    if (::boleia::test::EnvOr("BOLEIA_NET3_MODE") != "direct") Relay(host, services, true);
    ASSERT_TRUE(host.manager->StartHost());
    // Three ids are the host's own and those of the two clients. Both clients must be in before
    // the spawn, since ownership goes to client 2 by number.
    ASSERT_TRUE(StepAll(
        {&host}, [&] { return host.manager->ConnectedClientsIds().size() == 3; }, 20))
        << "the clients never came";
    GameObject* go =
        host.world().Instantiate(TruckPrefab(), Vector3(1, 2, 3), Quaternion(1, 0, 0, 0));
    auto* o = go->GetComponent<NetworkObject>();
    o->SpawnWithOwnership(2);
    TestTruck* truck = go->GetComponent<TestTruck>();
    // Client 2 owns the truck: its ownership-bound call and its value arrive; client 1 may
    // chat without owning it.
    ASSERT_TRUE(StepAll(
        {&host},
        [&] {
            // The size must be exactly 1: if client 1's refused ping got through as well, there
            // would be two and the wait would fail.
            return truck->pings.size() == 1 && truck->score.Value() == 9 &&
                   std::count(truck->chats.begin(), truck->chats.end(), "de outro processo");
        },
        15));
    EXPECT_EQ(truck->pings[0], (std::pair<int, uint64_t>{4, 2}));
    // The clients check the spawn position before they make the calls awaited above, so moving the
    // truck any earlier could fail that check.
    truck->serverValue = 2.5f;
    truck->transform().SetPosition(Vector3(10, 0, -4));
    ASSERT_TRUE(StepAll(
        {&host},
        [&] { return std::count(truck->chats.begin(), truck->chats.end(), "pronto") == 2; }, 15))
        << "the clients never saw everything";
    host.manager->Shutdown();
    EXPECT_EQ(host.serverStopped, (std::vector<bool>{true}));
}

TEST(NetThreeProcessChild, DISABLED_Client) {
    NetPeer client(uint16_t(std::atoi(::boleia::test::EnvOr("BOLEIA_NET3_PORT").c_str())));
    client.world().MakeCurrent();
    services::ServicesClient services(&client.t->store());
    if (::boleia::test::EnvOr("BOLEIA_NET3_MODE") != "direct") Relay(client, services, false);
    // The host process may not be listening yet: try again until it answers.
    bool connected = false;
    for (int attempt = 0; attempt < 20 && !connected; ++attempt) {
        client.transport->ConnectTimeoutMs = 1000;
        ASSERT_TRUE(client.manager->StartClient());
        connected = StepAll(
            {&client}, [&] { return client.manager->IsConnectedClient(); }, 2);
        // A failed attempt must have stopped listening before the next round, which asserts that
        // StartClient succeeds again.
        if (!connected)
            StepAll(
                {&client}, [&] { return !client.manager->IsListening(); }, 2);
    }
    ASSERT_TRUE(connected) << "the host never answered";
    // Both client processes run the same code and learn their part only here: whichever was given
    // id 2 acts as the owner, the other as the bystander.
    const uint64_t me = client.manager->LocalClientId();
    ASSERT_TRUE(me == 1 || me == 2);
    NetworkObject* o = nullptr;
    ASSERT_TRUE(StepAll(
        {&client},
        [&] {
            auto list = client.manager->SpawnedObjectsList();
            for (NetworkObject* x : list)
                if (x->GetComponent<TestTruck>() && !x->IsSceneObject()) o = x;
            return o != nullptr;
        },
        15));
    TestTruck* truck = o->GetComponent<TestTruck>();
    EXPECT_EQ(truck->OwnerClientId(), 2u);
    EXPECT_EQ(truck->IsOwner(), me == 2);
    EXPECT_EQ(truck->transform().position(), Vector3(1, 2, 3));
    if (me == 2) {
        truck->score = 9;
        truck->PingServerRpc(4);
    } else {
        truck->ChatServerRpc("de outro processo");
        // The log is checked with no step in between, so the refusal has to happen in this
        // process, without waiting for an answer from the host.
        truck->PingServerRpc(8);  // refused: not the owner
        EXPECT_TRUE(
            Log::Contains("Only the owner can invoke a ServerRpc that requires ownership!"));
    }
    ASSERT_TRUE(StepAll(
        {&client},
        [&] {
            // Both clients wait for the same things, whoever caused them: client 2's score, the
            // host's value and move, and the echo of client 1's chat, which ends in the sender's
            // id.
            return truck->score.Value() == 9 && truck->serverValue.Value() == 2.5f &&
                   glm::length(truck->transform().position() - Vector3(10, 0, -4)) < 1e-3f &&
                   std::count(truck->echoes.begin(), truck->echoes.end(), "de outro processo@1");
        },
        15))
        << "client " << me << ": score " << truck->score.Value() << ", value "
        << truck->serverValue.Value();
    truck->ChatServerRpc("pronto");
    ASSERT_TRUE(StepAll(
        {&client}, [&] { return !client.clientStopped.empty(); }, 15))
        << "the host's shutdown never arrived";
    EXPECT_EQ(client.disconnected, (std::vector<uint64_t>{0}));
}

// [SECTION] The parent: the daemon (relay modes), the host and two clients.
class NetThreeProcesses : public ::testing::TestWithParam<const char*> {};

TEST_P(NetThreeProcesses, HostAndTwoClientsShareObjectsCallsAndValues) {
    const std::string mode = GetParam();
    boleia::test::TempDir dir;
    std::vector<std::string> env = {"BOLEIA_NET3_MODE=" + mode,
                                    "BOLEIA_NET3_DIR=" + dir.path().string(),
                                    "BOLEIA_NET3_PORT=" + std::to_string(FreeUdpPort())};
    pid_t daemon = -1;
    // In direct mode the daemon id stays -1, and the test before the kill below depends on that:
    // kill with -1 would signal every process this user may signal.
    if (mode != "direct") {
#ifndef BOLEIA_SERVICES_BIN
        GTEST_SKIP() << "built without the services daemon";
#else
        const uint16_t http = FreeTcpPort(), relay = FreeUdpPort(), secure = FreeUdpPort();
        daemon = ::boleia::test::SpawnProcess(
            {BOLEIA_SERVICES_BIN, "--http-port", std::to_string(http), "--relay-port",
             std::to_string(relay), "--relay-secure-port", std::to_string(secure), "--secret-file",
             (dir.path() / "secret").string(), "--log-level", "warning"},
            {});
        ASSERT_GT(daemon, 0);
        env.push_back("BOLEIA_NET3_URL=http://127.0.0.1:" + std::to_string(http));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // it opens its ports
#endif
    }
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // With "Host" the filter becomes NetThreeProcessChild.DISABLED_Host. It also keeps a child
    // from running the parent test and spawning children of its own.
    auto child = [&](const char* role) {
        return ::boleia::test::SpawnProcess(
            {self, std::string("--gtest_filter=NetThreeProcessChild.DISABLED_") + role,
             "--gtest_also_run_disabled_tests"},
            env);
    };
    pid_t host = child("Host");
    pid_t a = child("Client");
    pid_t b = child("Client");
    ASSERT_TRUE(host > 0 && a > 0 && b > 0);
    const int hostExit = ::boleia::test::WaitExit(host, 60),
              aExit = ::boleia::test::WaitExit(a, 60), bExit = ::boleia::test::WaitExit(b, 60);
    // The daemon is stopped after the peers have been waited for, because in relay modes it
    // carries their traffic up to the host's shutdown.
    if (daemon > 0) {
        kill(daemon, SIGTERM);
        ::boleia::test::WaitExit(daemon, 10);
    }
    EXPECT_EQ(hostExit, 0);
    EXPECT_EQ(aExit, 0);
    EXPECT_EQ(bExit, 0);
}

INSTANTIATE_TEST_SUITE_P(DirectAndRelayed, NetThreeProcesses,
                         ::testing::Values("direct", "udp", "dtls"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace boleia::net::test

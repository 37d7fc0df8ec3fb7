// The services daemon (boleia-services) killed during a game and started again: the client
// hears that its host is gone, the host's transport reports the relay's loss (both then leave
// for the menu through the online world's watchers), and after the restart a new allocation
// works for the same signed-in players. Prints how long each step took.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>

#include <cstdio>

#include "net_fixture.h"
#include "platform/services/services.h"

namespace boleia::net::test {
namespace {

using services::ServicesClient;

// Steps all the given peers, not just the one that asked, so a host that is already running goes
// on being served while a client waits for its join data.
template <class T>
T Await(std::vector<NetPeer*> peers, Task<T> task) {
    EXPECT_TRUE(StepAll(
        peers, [&] { return task.IsDone(); }, 10))
        << "task never finished";
    return task.Result();
}

double SecondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Ports and secret directory belong to the fixture and stay the same for the whole test, so a
// second StartDaemon brings the service back at the same address with the same secret.
class ServicesRestart : public ::testing::Test {
protected:
    void StartDaemon() {
        daemon_ = boleia::test::SpawnProcess(
            {BOLEIA_SERVICES_BIN, "--http-port", std::to_string(http_), "--relay-port",
             std::to_string(relay_), "--relay-secure-port", std::to_string(secure_),
             "--secret-file", (dir_.path() / "secret").string(), "--log-level", "warning"});
        // A positive id shows that the process exists, not that it answers yet; the test retries
        // its first request for that reason.
        ASSERT_GT(daemon_, 0);
    }
    void TearDown() override {
        // The id is -1 when no daemon runs. The check matters: kill with -1 would signal every
        // process this user may signal.
        if (daemon_ > 0) {
            kill(daemon_, SIGTERM);
            boleia::test::WaitExit(daemon_, 10);
        }
    }
    // Host and client through the relay, the client connected; false when that failed.
    bool Connect(NetPeer& host, NetPeer& client, ServicesClient& hs, ServicesClient& cs) {
        // Called before the kill and again after the restart with the same peers and services
        // clients; only the allocation and join code are new.
        std::vector<NetPeer*> both{&host, &client};
        host.world().MakeCurrent();
        auto allocation = Await(both, hs.CreateAllocation(2));
        const std::string code = Await(both, hs.GetJoinCode(allocation.allocationIdHex));
        host.transport->SetRelayServerData(MakeRelayServerData(allocation, "udp"));
        // Failures come back as false instead of through ASSERT, which cannot be used in a
        // function that returns a value.
        if (!host.manager->StartHost()) return false;
        client.world().MakeCurrent();
        // The host is already running here, and stepping both peers keeps it alive while the code
        // is exchanged for join data.
        auto join = Await(both, cs.JoinAllocationByCode(code));
        client.transport->SetRelayServerData(MakeRelayServerData(join, "udp"));
        if (!client.manager->StartClient()) return false;
        return StepAll(
            both, [&] { return client.manager->IsConnectedClient(); }, 10);
    }

    boleia::test::TempDir dir_;
    int http_ = boleia::test::FreeLoopbackPort(SOCK_STREAM);
    int relay_ = boleia::test::FreeLoopbackPort(SOCK_DGRAM);
    int secure_ = boleia::test::FreeLoopbackPort(SOCK_DGRAM);
    pid_t daemon_ = -1;
};

TEST_F(ServicesRestart, PlayersLeaveWhenTheDaemonDiesAndPlayAgainAfterItsRestart) {
#ifndef BOLEIA_SERVICES_BIN
    GTEST_SKIP() << "built without the services daemon";
#else
    StartDaemon();
    NetPeer host(0), client(0);
    std::vector<NetPeer*> both{&host, &client};
    const std::string url = "http://127.0.0.1:" + std::to_string(http_);
    ServicesClient hs, cs;
    host.world().MakeCurrent();
    Await(both, hs.Initialize(url));
    client.world().MakeCurrent();
    Await(both, cs.Initialize(url));
    // The daemon opens its ports a moment after it starts.
    bool signedIn = false;
    // Up to 50 tries with 100 ms between them, so a daemon that refuses at once gets about 5
    // seconds to open its ports.
    for (int attempt = 0; attempt < 50 && !signedIn; ++attempt) {
        auto task = hs.SignInAnonymously();
        StepAll(
            both, [&] { return task.IsDone(); }, 5);
        try {
            // Result() throws when the request failed, and that exception is the signal to try
            // again.
            task.Result();
            signedIn = true;
        } catch (...) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ASSERT_TRUE(signedIn) << "the daemon never answered";
    Await(both, cs.SignInAnonymously());
    ASSERT_TRUE(Connect(host, client, hs, cs));
    StepFor(both, 1);

    // SIGKILL cannot be caught, so the daemon gets no chance to say goodbye and both peers must
    // find out for themselves.
    kill(daemon_, SIGKILL);
    // Waits until the old process is gone, since the new one will open the same ports.
    boleia::test::WaitExit(daemon_, 10);
    // Tells TearDown that there is nothing to stop, should the test end before the restart.
    daemon_ = -1;
    const auto killedAt = std::chrono::steady_clock::now();
    // Negative means not seen yet.
    double clientAfter = -1, hostAfter = -1;
    StepAll(
        both,
        [&] {
            // The condition doubles as the stopwatch: each time is taken once, on the first round
            // that sees the event, and the wait ends when both are set.
            if (clientAfter < 0 && !client.clientStopped.empty())
                clientAfter = SecondsSince(killedAt);
            if (hostAfter < 0 && host.transportFailures > 0) hostAfter = SecondsSince(killedAt);
            return clientAfter >= 0 && hostAfter >= 0;
        },
        25);
    std::printf(
        "daemon killed: the client lost its host after %.1f s, the host's transport "
        "failed after %.1f s\n",
        clientAfter, hostAfter);
    EXPECT_GE(clientAfter, 0) << "the client never noticed";
    EXPECT_EQ(client.disconnected, (std::vector<uint64_t>{0}));
    ASSERT_GE(hostAfter, 0) << "the host never noticed that its relay was gone";
    // Both managers must have stopped by themselves, because Connect starts them again below
    // without a Shutdown.
    EXPECT_FALSE(host.manager->IsListening());
    EXPECT_FALSE(client.manager->IsListening());

    StartDaemon();
    const auto restartedAt = std::chrono::steady_clock::now();
    // The players keep their sign-in: the daemon signs with the same secret file.
    bool again = false;
    for (int attempt = 0; attempt < 50 && !again; ++attempt) {
        // This allocation only probes whether the daemon answers; Connect makes the one that the
        // new game uses.
        auto task = hs.CreateAllocation(2);
        StepAll(
            both, [&] { return task.IsDone(); }, 5);
        try {
            task.Result();
            again = true;
        } catch (...) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ASSERT_TRUE(again) << "the restarted daemon never answered";
    client.disconnected.clear();
    ASSERT_TRUE(Connect(host, client, hs, cs)) << "no new game after the restart";
    host.world().MakeCurrent();
    auto* o = host.world().Instantiate(TruckPrefab())->GetComponent<NetworkObject>();
    // The new session counts its ids afresh, so the client is number 1 again.
    o->SpawnWithOwnership(1);
    const uint64_t id = o->NetworkObjectId();
    ASSERT_TRUE(StepAll(both, [&] { return client.Truck(id) != nullptr; }));
    client.world().MakeCurrent();
    // The truck went from host to client and this value goes back, so the new relay session is
    // seen to carry data both ways.
    client.Truck(id)->score = 42;
    ASSERT_TRUE(StepAll(both, [&] { return host.Truck(id)->score.Value() == 42; }));
    std::printf("daemon restarted: a new game replicating after %.1f s\n",
                SecondsSince(restartedAt));
#endif
}

}  // namespace
}  // namespace boleia::net::test

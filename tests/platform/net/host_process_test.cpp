// A host in a separate process that is killed: its clients notice within the timeout.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "net_fixture.h"

namespace boleia::net::test {
namespace {

// Run by the test below in a child process: hosts on the port it is given until killed.
TEST(NetHostProcess, DISABLED_Run) {
    const char* port = std::getenv("BOLEIA_NET_TEST_PORT");
    ASSERT_NE(port, nullptr);
    NetPeer host(uint16_t(std::atoi(port)));
    ASSERT_TRUE(host.manager->StartHost());
    StepAll(
        {&host}, [] { return false; }, 30);
}

TEST(NetHostProcess, KilledHostIsDetectedWithinTheTimeout) {
    const uint16_t port = FreeUdpPort();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("BOLEIA_NET_TEST_PORT", std::to_string(port).c_str(), 1);
        execl("/proc/self/exe", "platform_tests", "--gtest_also_run_disabled_tests",
              "--gtest_filter=NetHostProcess.DISABLED_Run", static_cast<char*>(nullptr));
        _exit(127);
    }
    NetPeer client(port);
    bool connected = false;
    for (int attempt = 0; attempt < 20 && !connected; ++attempt) {
        client.transport->ConnectTimeoutMs = 1000;
        ASSERT_TRUE(client.manager->StartClient());
        connected = StepAll(
            {&client}, [&] { return client.manager->IsConnectedClient(); }, 2);
        if (!connected)
            StepAll(
                {&client}, [&] { return !client.manager->IsListening(); }, 2);
    }
    ASSERT_TRUE(connected) << "the host process never answered";
    EXPECT_EQ(client.manager->LocalClientId(), 1u);
    // A first try that found the child not yet listening stopped the client once: only what
    // follows the kill counts.
    client.disconnected.clear();
    client.clientStopped.clear();

    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    const auto killedAt = std::chrono::steady_clock::now();
    // The transport's limit is 5 s; one more second covers the stepping here.
    ASSERT_TRUE(StepAll(
        {&client}, [&] { return !client.clientStopped.empty(); }, 6));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - killedAt).count();
    RecordProperty("detectedAfterSeconds", std::to_string(seconds));
    EXPECT_EQ(client.disconnected, (std::vector<uint64_t>{0}));
    EXPECT_EQ(client.clientStopped, (std::vector<bool>{false}));
}

}  // namespace
}  // namespace boleia::net::test

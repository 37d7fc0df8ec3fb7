// Redis that cleans up after a dead instance: real daemons sharing a real redis-server;
// one is killed (SIGKILL) or stopped (SIGTERM), and its join codes stop answering while
// the live instance's codes stay.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "support/processes.h"
#include "support/service_fixture.h"

namespace boleia::services::testing {
namespace {

struct Daemon {
    pid_t pid = -1;
    std::unique_ptr<Api> api;
};

// A record lives 2 s past its instance's last renewal.
Daemon StartDaemon(const RedisProcess& redis, const std::string& id,
                   const std::filesystem::path& dir) {
    const int http = FreeLoopbackPort(SOCK_STREAM);
    Daemon d;
    d.pid = SpawnQuiet({BOLEIA_SERVICES_BIN, "--http-port", std::to_string(http), "--relay-port",
                        std::to_string(FreeLoopbackPort(SOCK_DGRAM)), "--relay-secure-port",
                        std::to_string(FreeLoopbackPort(SOCK_DGRAM)), "--secret-file",
                        (dir / (id + ".secret")).string(), "--redis", redis.Address(),
                        "--instance-id", id, "--allocation-ttl", "2", "--log-level", "error"});
    d.api = std::make_unique<Api>("127.0.0.1", http);
    for (int i = 0; i < 200 && d.api->Get("/healthz").status != 200; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    return d;
}

Player SignIn(Api& api) {
    Reply r = api.Post("/v1/auth/anonymous", json::object());
    return {r.body.value("playerId", ""), r.body.value("token", "")};
}

// A host allocation made through `api` and its join code.
std::string AllocateWithCode(Api& api, const Player& host) {
    json a = api.Post("/v1/relay/allocations", {{"maxConnections", 2}}, host.token).body;
    return api
        .Post("/v1/relay/allocations/" + a.value("allocationIdHex", "") + "/joincode",
              json::object(), host.token)
        .body.value("joinCode", "");
}

class DeadInstance : public ::testing::TestWithParam<int> {};

TEST_P(DeadInstance, ItsJoinCodesVanishWhileALiveInstancesStay) {
    RedisProcess redis;
    std::string why;
    if (!redis.Start(&why)) GTEST_SKIP() << why;
    const auto dir = std::filesystem::temp_directory_path() /
                     ("boleia-dead-instance-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    Daemon alpha = StartDaemon(redis, "alpha", dir), beta = StartDaemon(redis, "beta", dir);
    ASSERT_EQ(alpha.api->Get("/healthz").status, 200);
    ASSERT_EQ(beta.api->Get("/healthz").status, 200);

    const std::string alphaCode = AllocateWithCode(*alpha.api, SignIn(*alpha.api));
    const std::string betaCode = AllocateWithCode(*beta.api, SignIn(*beta.api));
    ASSERT_FALSE(alphaCode.empty());
    ASSERT_FALSE(betaCode.empty());
    const Player guest = SignIn(*beta.api);
    auto join = [&](const std::string& code) {
        return beta.api->Post("/v1/relay/join", {{"joinCode", code}}, guest.token);
    };
    ASSERT_EQ(join(alphaCode).status, 200);

    ASSERT_EQ(kill(alpha.pid, GetParam()), 0);
    WaitExit(alpha.pid, 10);
    alpha.api.reset();
    Reply answer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        answer = join(alphaCode);
    } while (answer.Code() != "join_code_not_found" && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(answer.Code(), "join_code_not_found") << answer.body.dump();

    // Beta renews its own records: after more than one lifetime only its allocation and
    // join code are left in Redis (alpha's, and the join allocation alpha would have
    // carried, are gone), and its code still answers.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    EXPECT_EQ(lines(redis.Cli("--scan --pattern 'boleia:alloc:*'")), 1);
    EXPECT_EQ(redis.Cli("--scan --pattern 'boleia:joincode:*'"),
              "boleia:joincode:" + betaCode + "\n");
    EXPECT_EQ(join(betaCode).status, 200) << "the live instance's code lapsed";

    kill(beta.pid, SIGTERM);
    EXPECT_EQ(WaitExit(beta.pid, 10), 0);
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(KilledOrStopped, DeadInstance, ::testing::Values(SIGKILL, SIGTERM),
                         [](const auto& info) { return info.param == SIGKILL ? "Kill9" : "Term"; });

}  // namespace
}  // namespace boleia::services::testing

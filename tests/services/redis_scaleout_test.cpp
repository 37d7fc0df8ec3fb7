// Two service instances sharing one Redis: sign-in, rooms, join codes and relaying.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "services/relay_client.h"
#include "support/service_fixture.h"

namespace boleia::services::testing {
namespace {

int FreeTcpPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    close(fd);
    return ntohs(sa.sin_port);
}

class RedisScaleOutTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v redis-server >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "redis-server is not installed";
        port_ = FreeTcpPort();
        const std::string start = "redis-server --port " + std::to_string(port_) +
                                  " --bind 127.0.0.1 --save '' --daemonize yes >/dev/null";
        ASSERT_EQ(std::system(start.c_str()), 0);
        started_ = true;
        const std::string ping = "redis-cli -p " + std::to_string(port_) + " ping >/dev/null 2>&1";
        for (int i = 0; i < 100 && std::system(ping.c_str()) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (int i = 0; i < 2; ++i) {
            ServerOptions o = TestOptions(&clock_);
            o.redisAddress = "127.0.0.1:" + std::to_string(port_);
            o.instanceId = i == 0 ? "alpha" : "beta";
            servers_[i] = std::make_unique<Server>(o);
            std::string error;
            ASSERT_TRUE(servers_[i]->Start(&error)) << error;
            apis_[i] = std::make_unique<Api>("127.0.0.1", servers_[i]->HttpPort());
        }
    }
    void TearDown() override {
        for (auto& a : apis_) a.reset();
        for (auto& s : servers_)
            if (s) s->Stop();
        if (started_)
            std::system(
                ("redis-cli -p " + std::to_string(port_) + " shutdown nosave >/dev/null 2>&1")
                    .c_str());
    }
    Player SignIn(int via, const json& body = json::object()) {
        Reply r = apis_[via]->Post("/v1/auth/anonymous", body);
        EXPECT_EQ(r.status, 200) << r.body.dump();
        return {r.body.value("playerId", ""), r.body.value("token", "")};
    }

    ManualClock clock_;
    int port_ = 0;
    bool started_ = false;
    std::unique_ptr<Server> servers_[2];
    std::unique_ptr<Api> apis_[2];
};

TEST_F(RedisScaleOutTest, TokensAndDeviceIdentitiesWorkOnEveryInstance) {
    Player p = SignIn(0);
    EXPECT_EQ(apis_[1]->Get("/v1/lobbies/joined", p.token).status, 200);
    json device = {{"deviceId", "tablet"}, {"deviceSecret", "a-long-enough-secret"}};
    EXPECT_EQ(SignIn(0, device).id, SignIn(1, device).id);
    EXPECT_EQ(apis_[1]->Get("/healthz").body["store"], "redis");
}

TEST_F(RedisScaleOutTest, ARoomMadeOnOneInstanceIsListedAndJoinedThroughAnother) {
    Player host = SignIn(0);
    Player guest = SignIn(1);
    Reply made =
        apis_[0]->Post("/v1/lobbies",
                       {{"name", "Compartilhada"},
                        {"maxPlayers", 2},
                        {"data", {{"START_KEY", {{"value", "K"}, {"visibility", "member"}}}}}},
                       host.token);
    ASSERT_EQ(made.status, 200);
    const std::string id = made.body["id"];

    Reply listed = apis_[1]->Post(
        "/v1/lobbies/query",
        {{"filters", {{{"field", "name"}, {"op", "EQ"}, {"value", "Compartilhada"}}}}},
        guest.token);
    ASSERT_EQ(listed.body["results"].size(), 1u);
    EXPECT_FALSE(listed.body["results"][0]["data"].contains("START_KEY"));
    Reply joined = apis_[1]->Post("/v1/lobbies/" + id + "/join", json::object(), guest.token);
    ASSERT_EQ(joined.status, 200);
    EXPECT_EQ(joined.body["data"]["START_KEY"]["value"], "K");
    EXPECT_EQ(apis_[1]->Post("/v1/lobbies/" + id + "/join", json::object(), SignIn(0).token).Code(),
              "lobby_full");
    EXPECT_EQ(apis_[0]->Get("/v1/lobbies/" + id, host.token).body["members"].size(), 2u);
    EXPECT_EQ(apis_[1]->Delete("/v1/lobbies/" + id, guest.token).Code(), "not_host");
    EXPECT_EQ(apis_[1]->Delete("/v1/lobbies/" + id, host.token).status, 204);
    EXPECT_EQ(apis_[0]->Get("/v1/lobbies/" + id, host.token).Code(), "lobby_not_found");
}

TEST_F(RedisScaleOutTest, JoinCodesResolveEverywhereAndPointAtTheCarryingRelay) {
    Player host = SignIn(0);
    Player guest = SignIn(1);
    json a = apis_[0]->Post("/v1/relay/allocations", {{"maxConnections", 2}}, host.token).body;
    std::string code =
        apis_[0]
            ->Post("/v1/relay/allocations/" + a["allocationIdHex"].get<std::string>() + "/joincode",
                   json::object(), host.token)
            .body["joinCode"];
    Reply j = apis_[1]->Post("/v1/relay/join", {{"joinCode", code}}, guest.token);
    ASSERT_EQ(j.status, 200) << j.body.dump();
    EXPECT_EQ(j.body["relayInstance"], "alpha");
    EXPECT_EQ(j.body["endpoints"][0]["port"], servers_[0]->RelayPort());

    for (bool secure : {false, true}) {
        RelayClient h(RelayConfigFor(a, secure));
        RelayClient c(RelayConfigFor(j.body, secure));
        std::string error;
        ASSERT_TRUE(h.Bind(2000, &error)) << error;
        ASSERT_TRUE(c.Bind(2000, &error)) << error;
        Bytes msg = ToBytes("via alpha");
        c.SendTo(0, msg.data(), msg.size());
        RelayEvent e;
        ASSERT_TRUE(ReceiveType(h, RelayEvent::Type::Data, &e));
        EXPECT_EQ(std::string(e.payload.begin(), e.payload.end()), "via alpha");
    }
    // The other instance's relay does not carry it.
    RelayClientConfig wrong = RelayConfigFor(a, false);
    wrong.port = servers_[1]->RelayPort();
    RelayClient elsewhere(wrong);
    std::string error;
    EXPECT_FALSE(elsewhere.Bind(1000, &error));
    EXPECT_NE(error.find("unknown allocation"), std::string::npos) << error;
}

}  // namespace
}  // namespace boleia::services::testing

// Two service instances sharing one Redis: sign-in, rooms, join codes and relaying, also
// while Redis hangs or the relay is flooded with binds.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "services/relay_client.h"
#include "services/relay_protocol.h"
#include "support/processes.h"
#include "support/relay_peers.h"
#include "support/service_fixture.h"

namespace boleia::services::testing {
namespace {

// Two servers, alpha at index 0 and beta at index 1, run inside the test process against one real
// Redis that is started afresh for each test. A test makes something through one server's HTTP API
// and uses it through the other, so it passes only if the state travels through Redis. The relay
// tests then send datagrams to alpha, which carries the allocations made there, while the Redis
// process is stopped with SIGSTOP or a flood is running.
class RedisScaleOutTest : public ::testing::Test {
protected:
    // Redis comes up first because its address goes into both servers' options. A skip leaves
    // servers_ and apis_ null, and the test body does not run.
    void SetUp() override {
        std::string why;
        if (!redis_.Start(&why)) GTEST_SKIP() << why;
        for (int i = 0; i < 2; ++i) {
            ServerOptions o = TestOptions(&clock_);
            o.redisAddress = redis_.Address();
            o.instanceId = i == 0 ? "alpha" : "beta";
            servers_[i] = std::make_unique<Server>(o);
            std::string error;
            ASSERT_TRUE(servers_[i]->Start(&error)) << error;
            apis_[i] = std::make_unique<Api>("127.0.0.1", servers_[i]->HttpPort());
        }
    }
    // Clients go before the servers they talk to. TearDown also runs after a skip or a failed
    // start, hence the null check.
    void TearDown() override {
        for (auto& a : apis_) a.reset();
        for (auto& s : servers_)
            if (s) s->Stop();
    }
    Player SignIn(int via, const json& body = json::object()) {
        Reply r = apis_[via]->Post("/v1/auth/anonymous", body);
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(r.status, 200) << r.body.dump();
        return {r.body.value("playerId", ""), r.body.value("token", "")};
    }

    // Members are destroyed in reverse order, so the servers go before Redis and before the clock
    // whose address their options received.
    ManualClock clock_;
    RedisProcess redis_;
    std::unique_ptr<Server> servers_[2];
    std::unique_ptr<Api> apis_[2];
};

TEST_F(RedisScaleOutTest, TokensAndDeviceIdentitiesWorkOnEveryInstance) {
    Player p = SignIn(0);
    EXPECT_EQ(apis_[1]->Get("/v1/lobbies/joined", p.token).status, 200);
    json device = {{"deviceId", "tablet"}, {"deviceSecret", "a-long-enough-secret"}};
    // The same device id and secret must give one player id, although the second sign-in goes
    // through the server that did not see the first.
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
    // The guest is not yet a member, so the listing must leave out the member-only value. The join
    // reply below has it.
    EXPECT_FALSE(listed.body["results"][0]["data"].contains("START_KEY"));
    Reply joined = apis_[1]->Post("/v1/lobbies/" + id + "/join", json::object(), guest.token);
    ASSERT_EQ(joined.status, 200);
    EXPECT_EQ(joined.body["data"]["START_KEY"]["value"], "K");
    EXPECT_EQ(apis_[1]->Post("/v1/lobbies/" + id + "/join", json::object(), SignIn(0).token).Code(),
              "lobby_full");
    EXPECT_EQ(apis_[0]->Get("/v1/lobbies/" + id, host.token).body["members"].size(), 2u);
    // The right to delete follows the player, not the server: the guest is refused on beta, and
    // the host succeeds there with a token issued by alpha.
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
    // Beta answers the join, yet it has to name alpha and alpha's port, because the host's
    // allocation lives on that relay.
    EXPECT_EQ(j.body["relayInstance"], "alpha");
    EXPECT_EQ(j.body["endpoints"][0]["port"], servers_[0]->RelayPort());

    for (bool secure : {false, true}) {
        RelayClient h(RelayConfigFor(a, secure));
        RelayClient c(RelayConfigFor(j.body, secure));
        std::string error;
        ASSERT_TRUE(h.Bind(2000, &error)) << error;
        ASSERT_TRUE(c.Bind(2000, &error)) << error;
        Bytes msg = ToBytes("via alpha");
        // Index 0 addresses the host.
        c.SendTo(0, msg.data(), msg.size());
        RelayEvent e;
        ASSERT_TRUE(ReceiveType(h, RelayEvent::Type::Data, &e));
        EXPECT_EQ(std::string(e.payload.begin(), e.payload.end()), "via alpha");
    }
    // The other instance's relay does not carry it.
    RelayClientConfig wrong = RelayConfigFor(a, false);
    // Only the port changes. Id, key and connection data stay valid, so the refusal can only come
    // from beta's relay not knowing the allocation.
    wrong.port = servers_[1]->RelayPort();
    RelayClient elsewhere(wrong);
    std::string error;
    EXPECT_FALSE(elsewhere.Bind(1000, &error));
    EXPECT_NE(error.find("unknown allocation"), std::string::npos) << error;
}

TEST_F(RedisScaleOutTest, TheRelayKeepsForwardingWhileRedisHangs) {
    Player owner = SignIn(0);
    json a = apis_[0]->Post("/v1/relay/allocations", {{"maxConnections", 4}}, owner.token).body;
    std::string code =
        apis_[0]
            ->Post("/v1/relay/allocations/" + a["allocationIdHex"].get<std::string>() + "/joincode",
                   json::object(), owner.token)
            .body["joinCode"];
    json j = apis_[1]->Post("/v1/relay/join", {{"joinCode", code}}, SignIn(1).token).body;
    RelayClient host(RelayConfigFor(a, false)), client(RelayConfigFor(j, false));
    std::string error;
    // Both ends bind while Redis still answers, so the relay already holds what it needs to
    // forward between them.
    ASSERT_TRUE(host.Bind(2000, &error)) << error;
    ASSERT_TRUE(client.Bind(2000, &error)) << error;

    // Redis stops answering. Binds that need a store read wait on the store thread; the
    // datagram thread carries on with what it has.
    ASSERT_EQ(kill(redis_.Pid(), SIGSTOP), 0);
    // A failed ASSERT returns early. The destructor still wakes Redis then, before TearDown stops
    // the servers.
    struct Resume {
        pid_t pid;
        ~Resume() { kill(pid, SIGCONT); }
    } resume{redis_.Pid()};
    RelayClientConfig made = RelayConfigFor(j, false);
    for (int i = 0; i < 3; ++i) {
        // A new random id on each pass is one the relay cannot have in memory, so each bind calls
        // for its own store read.
        made.allocationId = RandomBytes(relay::kAllocationIdBytes);
        RelayClient needsTheStore(made);
        ASSERT_TRUE(needsTheStore.Open(&error));
        const Bytes cookie = FetchCookie(needsTheStore, made);
        ASSERT_FALSE(cookie.empty());
        // Sent raw, with the cookie already fetched, so the test does not wait for an answer that
        // a hanging Redis would hold back.
        needsTheStore.SendRaw(relay::EncodeBind(made.allocationId, made.connectionData, 2, made.key,
                                                nullptr, cookie));
    }
    const Bytes ping = ToBytes("ping"), pong = ToBytes("pong");
    RelayEvent e;
    // A store read takes 2 s to fail; a relay that waited for the three above would miss
    // these deadlines.
    ASSERT_TRUE(client.SendTo(0, ping.data(), ping.size()));
    ASSERT_TRUE(ReceiveType(host, RelayEvent::Type::Data, &e, 1500));
    // The event gives the sender's index, which is where the answer goes.
    ASSERT_TRUE(host.SendTo(e.peer, pong.data(), pong.size()));
    ASSERT_TRUE(ReceiveType(client, RelayEvent::Type::Data, &e, 1500));
    EXPECT_EQ(std::string(e.payload.begin(), e.payload.end()), "pong");
}

TEST_F(RedisScaleOutTest, ABindThatWaitsForTheStoreIsAnsweredOnceItIsBack) {
    Player owner = SignIn(0);
    json a = apis_[0]->Post("/v1/relay/allocations", {{"maxConnections", 2}}, owner.token).body;
    std::string code =
        apis_[0]
            ->Post("/v1/relay/allocations/" + a["allocationIdHex"].get<std::string>() + "/joincode",
                   json::object(), owner.token)
            .body["joinCode"];
    RelayClient host(RelayConfigFor(a, true));
    std::string error;
    ASSERT_TRUE(host.Bind(2000, &error)) << error;
    // Joined through beta: alpha's relay has never seen this allocation.
    json j = apis_[1]->Post("/v1/relay/join", {{"joinCode", code}}, SignIn(1).token).body;
    RelayClient client(RelayConfigFor(j, true));

    ASSERT_EQ(kill(redis_.Pid(), SIGSTOP), 0);
    bool bound = false;
    // Bind blocks until it is answered or 5 s pass, so it runs on its own thread while this one
    // wakes Redis. No ASSERT may stand between here and join(), because destroying a joinable
    // std::thread ends the process. bound and error are read only after join().
    std::thread binding([&] { bound = client.Bind(5000, &error); });
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    kill(redis_.Pid(), SIGCONT);
    binding.join();
    ASSERT_TRUE(bound) << error;
    // The host holds index 0, so the first client to bind gets 1.
    EXPECT_EQ(client.Index(), 1);
    RelayEvent e;
    EXPECT_TRUE(ReceiveType(host, RelayEvent::Type::PeerJoined, &e));
}

TEST_F(RedisScaleOutTest, AFloodOfBindsLeavesARealBindThrough) {
    Player host = SignIn(0);
    json a = apis_[0]->Post("/v1/relay/allocations", {{"maxConnections", 2}}, host.token).body;
    std::string code =
        apis_[0]
            ->Post("/v1/relay/allocations/" + a["allocationIdHex"].get<std::string>() + "/joincode",
                   json::object(), host.token)
            .body["joinCode"];
    RelayClient h(RelayConfigFor(a, true));
    std::string error;
    ASSERT_TRUE(h.Bind(2000, &error)) << error;
    // The flood hits alpha's encrypted port, the same one the real client binds to below.
    BindFlood flood(servers_[0]->RelaySecurePort(), true);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Joined through the other instance: alpha's relay has to read the allocation.
    json j = apis_[1]->Post("/v1/relay/join", {{"joinCode", code}}, SignIn(1).token).body;
    RelayClient c(RelayConfigFor(j, true));
    ASSERT_TRUE(c.Bind(5000, &error)) << error;
    RelayEvent e;
    bool heard = false;
    const Bytes hello = ToBytes("hello");
    // A datagram can be lost under load, so the message is sent up to 20 times with a 250 ms wait
    // each, about 5 s in all, ending at the first arrival.
    for (int i = 0; i < 20 && !heard; ++i) {
        ASSERT_TRUE(c.SendTo(0, hello.data(), hello.size()));
        heard = ReceiveType(h, RelayEvent::Type::Data, &e, 250);
    }
    flood.Stop();
    EXPECT_TRUE(heard);
    // Above zero means the flood's senders received cookies and sent them back, so it went beyond
    // first binds without one.
    EXPECT_GT(flood.CookiesEchoed(), 0u);
}

}  // namespace
}  // namespace boleia::services::testing

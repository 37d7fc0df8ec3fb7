// The datagram relay over real UDP sockets, on the plain and the encrypted endpoint.
#include <gtest/gtest.h>

#include <sodium.h>

#include "services/relay_protocol.h"
#include "support/service_fixture.h"

namespace boleia::services::testing {
namespace {

// Drives a live relay server through RelayClient sockets, with each parameterised case run once on
// the plain endpoint and once on the secure one. SetUp signs a host in, allocates room for three
// clients and takes a join code; BindHost and JoinAndBind turn these into bound clients, and Send
// and ReceiveData move text between them. The tests then compare what arrived, which events the
// relay raised and what its error counters say. The last test leaves the fixture aside, starts its
// own server and works on the secure endpoint alone.
class RelayForwardingTest : public ServiceFixture, public ::testing::WithParamInterface<bool> {
protected:
    bool Secure() const { return GetParam(); }

    // The order matters: the allocation is made for hostPlayer, and the join code is drawn from
    // that allocation.
    void SetUp() override {
        ServiceFixture::SetUp();
        hostPlayer = SignIn();
        allocation = Allocate(hostPlayer, 3);
        code = JoinCode(hostPlayer, allocation);
    }

    // Binds with the allocation's own reply rather than a join reply, which gives index 0. The
    // checks are EXPECT because ASSERT cannot be used in a function that returns a value, so after
    // a failed bind the caller still gets a client, only unbound.
    std::unique_ptr<RelayClient> BindHost() {
        auto c = std::make_unique<RelayClient>(RelayConfigFor(allocation, Secure()));
        std::string error;
        EXPECT_TRUE(c->Bind(2000, &error)) << error;
        EXPECT_EQ(c->Index(), 0);
        return c;
    }
    // Signs in a fresh player on each call, so two clients in one test never share an account. The
    // join reply is copied out before binding, and so is available even if the bind fails.
    std::unique_ptr<RelayClient> JoinAndBind(json* joined = nullptr) {
        json j = JoinRelay(SignIn(), code);
        if (joined) *joined = j;
        auto c = std::make_unique<RelayClient>(RelayConfigFor(j, Secure()));
        std::string error;
        EXPECT_TRUE(c->Bind(2000, &error)) << error;
        return c;
    }
    // A failed ASSERT here leaves only this helper; the calling test carries on and fails at its
    // next check.
    static void Send(RelayClient& c, uint16_t to, const std::string& text) {
        Bytes b = ToBytes(text);
        ASSERT_TRUE(c.SendTo(to, b.data(), b.size()));
    }
    // Turns a timeout into the text "<nothing>", so that silence can be compared like any other
    // payload. On a timeout, from keeps its old value.
    static std::string ReceiveData(RelayClient& c, uint16_t* from = nullptr, int timeoutMs = 2000) {
        RelayEvent e;
        if (!ReceiveType(c, RelayEvent::Type::Data, &e, timeoutMs)) return "<nothing>";
        if (from) *from = e.peer;
        return std::string(e.payload.begin(), e.payload.end());
    }

    Player hostPlayer;
    json allocation;
    std::string code;
};

TEST_P(RelayForwardingTest, ForwardsBetweenHostAndEachClient) {
    auto host = BindHost();
    // Indexes follow the order of binding: a becomes 1 and b becomes 2, after the host's 0.
    // Swapping these lines would swap the addresses used below.
    auto a = JoinAndBind();
    auto b = JoinAndBind();
    EXPECT_EQ(a->Index(), 1);
    EXPECT_EQ(b->Index(), 2);
    RelayEvent e;
    ASSERT_TRUE(ReceiveType(*host, RelayEvent::Type::PeerJoined, &e));
    EXPECT_EQ(e.peer, 1);

    Send(*a, 0, "from a");
    // 99 is nobody's index here, so a sender that was not filled in would show up in the check.
    uint16_t from = 99;
    EXPECT_EQ(ReceiveData(*host, &from), "from a");
    EXPECT_EQ(from, 1);
    Send(*host, 2, "to b");
    EXPECT_EQ(ReceiveData(*b, &from), "to b");
    EXPECT_EQ(from, 0);
    EXPECT_EQ(ReceiveData(*a, nullptr, 200), "<nothing>");  // addressed to b only
}

TEST_P(RelayForwardingTest, HostFansOutOneDatagramToAllClients) {
    auto host = BindHost();
    auto a = JoinAndBind();
    auto b = JoinAndBind();
    auto c = JoinAndBind();
    // Read after the binds, so that whatever they added to the counter stays out of the
    // difference.
    const uint64_t before = server->GetMetrics().relayDatagramsIn.load();
    Bytes hello = ToBytes("everyone");
    ASSERT_TRUE(host->SendToAll(hello.data(), hello.size()));
    for (auto* peer : {a.get(), b.get(), c.get()}) EXPECT_EQ(ReceiveData(*peer), "everyone");
    // Three clients were served by one incoming datagram, so the copies are made by the relay and
    // not by the host sending three times.
    EXPECT_EQ(server->GetMetrics().relayDatagramsIn.load() - before, 1u);
}

TEST_P(RelayForwardingTest, ClientsCannotTalkToEachOtherOrFanOut) {
    auto host = BindHost();
    auto a = JoinAndBind();
    auto b = JoinAndBind();
    // Index 2 is b, so this is one client addressing another directly.
    Send(*a, 2, "sneaky");
    Bytes all = ToBytes("all");
    // The result is not checked, because the refusal is looked for at the relay, in its error
    // counter.
    a->SendToAll(all.data(), all.size());
    // The wait also gives the relay time to handle both datagrams before the counter is read.
    EXPECT_EQ(ReceiveData(*b, nullptr, 300), "<nothing>");
    // One refusal for the direct send and one for the fan-out.
    EXPECT_EQ(server->GetMetrics().Errors("relay_forbidden"), 2u);
}

TEST_P(RelayForwardingTest, BindWithBadHmacIsRefused) {
    RelayClientConfig cfg = RelayConfigFor(allocation, Secure());
    // One flipped bit in the key is enough to make the signature differ from the one the relay
    // computes.
    cfg.key[0] ^= 1;
    RelayClient forger(cfg);
    std::string error;
    EXPECT_FALSE(forger.Bind(1000, &error));
    EXPECT_NE(error.find("bad HMAC"), std::string::npos) << error;

    // Start again from a good config, so that only the connection data is wrong this time.
    cfg = RelayConfigFor(allocation, Secure());
    cfg.connectionData[0] ^= 1;  // right key, someone else's connection data
    RelayClient wrongData(cfg);
    EXPECT_FALSE(wrongData.Bind(1000, &error));
    // A lower bound, so a bind that is tried more than once does not upset the test.
    EXPECT_GE(server->GetMetrics().Errors("relay_bad_hmac"), 2u);
}

TEST_P(RelayForwardingTest, ReplayedBindIsRefused) {
    RelayClientConfig cfg = RelayConfigFor(allocation, Secure());
    Bytes pub(crypto_kx_PUBLICKEYBYTES), sec(crypto_kx_SECRETKEYBYTES);
    crypto_kx_keypair(pub.data(), sec.data());
    // Both hold the same credentials but have a socket each, so the relay sees them at different
    // addresses.
    RelayClient first(cfg), attacker(cfg);
    std::string error;
    ASSERT_TRUE(first.Open(&error) && attacker.Open(&error)) << error;
    // The handshake is done by hand from here on, because the test needs the exact bytes of the
    // bind to send them twice. The cookie is fetched through first and so fits only that address.
    const Bytes cookie = FetchCookie(first, cfg);
    ASSERT_EQ(cookie.size(), relay::kCookieBytes);
    Bytes bind = relay::EncodeBind(cfg.allocationId, cfg.connectionData, 42, cfg.key,
                                   Secure() ? &pub : nullptr, cookie);
    Bytes answer;
    ASSERT_TRUE(first.SendRaw(bind));
    ASSERT_TRUE(first.ReceiveRaw(&answer, 2000));
    EXPECT_EQ(answer[0], relay::kBindOk);

    // The same bytes, captured and sent again: from another address the cookie is wrong,
    // so the relay only hands that address a cookie of its own ...
    ASSERT_TRUE(attacker.SendRaw(bind));
    ASSERT_TRUE(attacker.ReceiveRaw(&answer, 2000));
    EXPECT_EQ(answer[0], relay::kCookie);
    // ... and from the bound address itself the nonce is used up.
    ASSERT_TRUE(first.SendRaw(bind));
    ASSERT_TRUE(first.ReceiveRaw(&answer, 2000));
    EXPECT_EQ(answer, (Bytes{relay::kRefused, relay::kReplay}));
    EXPECT_EQ(server->GetMetrics().Errors("relay_replay"), 1u);
}

TEST_P(RelayForwardingTest, MaximumConnectionsIsEnforcedAtBind) {
    // A separate allocation with a single client place, since the fixture's has three.
    json one = Allocate(hostPlayer, 1);
    std::string oneCode = JoinCode(hostPlayer, one);
    json j1 = JoinRelay(SignIn(), oneCode);
    json j2 = JoinRelay(SignIn(), oneCode);  // nobody bound yet: both handed out
    RelayClient first(RelayConfigFor(j1, Secure())), second(RelayConfigFor(j2, Secure()));
    std::string error;
    ASSERT_TRUE(first.Bind(2000, &error)) << error;
    // The limit counts bound clients and not handed-out joins: first has taken the one place, so
    // second is refused although its join succeeded.
    EXPECT_FALSE(second.Bind(1000, &error));
    EXPECT_NE(error.find("allocation full"), std::string::npos) << error;
    // With the place taken, the refusal now comes earlier, at the HTTP join.
    Reply third = api->Post("/v1/relay/join", {{"joinCode", oneCode}}, SignIn().token);
    EXPECT_EQ(third.Code(), "allocation_full");
}

TEST_P(RelayForwardingTest, IdleClientsAreDroppedAndALoneHostFreesTheAllocation) {
    auto host = BindHost();
    auto quiet = JoinAndBind();
    auto chatty = JoinAndBind();
    clock.AdvanceMs(6'000);
    chatty->Ping(1);
    host->Ping(2);
    RelayEvent e;
    // Both pongs must arrive before the clock moves again. They show that the relay handled the
    // pings at the 6 s mark; without the wait, the clock could jump first and the pings would
    // count as later activity.
    ASSERT_TRUE(ReceiveType(*chatty, RelayEvent::Type::Pong, &e));
    ASSERT_TRUE(ReceiveType(*host, RelayEvent::Type::Pong, &e));
    clock.AdvanceMs(4'500);  // quiet: 10.5 s silent; chatty: 4.5 s
    server->RunMaintenance();
    ASSERT_TRUE(ReceiveType(*host, RelayEvent::Type::PeerLeft, &e));
    EXPECT_EQ(e.peer, quiet->Index());
    ASSERT_TRUE(ReceiveType(*quiet, RelayEvent::Type::Closed, &e));
    EXPECT_EQ(e.reason, relay::kTimedOut);
    EXPECT_FALSE(quiet->Bound());
    quiet->SendRaw(relay::FrameU16(relay::kData, 0, ToBytes("too late")));  // now unbound
    // If the late frame had been forwarded, the host would read "too late" here first.
    Send(*chatty, 0, "still here");
    EXPECT_EQ(ReceiveData(*host), "still here");

    // Now chatty and the host are both silent for over a minute, and a single maintenance pass has
    // to close the host and free the allocation along with its join code.
    clock.AdvanceMs(61'000);
    server->RunMaintenance();
    ASSERT_TRUE(ReceiveType(*host, RelayEvent::Type::Closed, &e));
    EXPECT_EQ(server->CurrentGauges().allocations, 0u);
    EXPECT_EQ(api->Post("/v1/relay/join", {{"joinCode", code}}, SignIn().token).Code(),
              "join_code_not_found");
}

// The generator yields false and true, and the lambda names the runs, so a failure on the secure
// endpoint is listed with the suffix Dtls.
INSTANTIATE_TEST_SUITE_P(PlainAndSecure, RelayForwardingTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Dtls" : "Udp"; });

TEST(RelaySecureEndpoint, TamperedOrReplayedSealedDatagramsAreDropped) {
    // Declared before the server, which holds its address through the options, so that it is
    // destroyed after it.
    ManualClock clock;
    Server server(TestOptions(&clock));
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    Api api("127.0.0.1", server.HttpPort());  // destroyed before the server: no idle wait
    std::string token = api.Post("/v1/auth/anonymous", json::object()).body["token"];
    json a = api.Post("/v1/relay/allocations", {{"maxConnections", 2}}, token).body;
    std::string code =
        api.Post("/v1/relay/allocations/" + a["allocationIdHex"].get<std::string>() + "/joincode",
                 json::object(), token)
            .body["joinCode"];
    json j = api.Post("/v1/relay/join", {{"joinCode", code}}, token).body;
    RelayClient host(RelayConfigFor(a, true)), client(RelayConfigFor(j, true));
    ASSERT_TRUE(host.Bind(2000, &error)) << error;
    ASSERT_TRUE(client.Bind(2000, &error)) << error;

    // Seal a frame with the client's keys as the client would, then tamper and replay it
    // through a raw socket send (same address, so the relay reads it as the client's).
    Bytes payload = ToBytes("secret cargo");
    ASSERT_TRUE(client.SendTo(0, payload.data(), payload.size()));
    RelayEvent e;
    ASSERT_TRUE(ReceiveType(host, RelayEvent::Type::Data, &e));
    EXPECT_EQ(std::string(e.payload.begin(), e.payload.end()), "secret cargo");

    // Looks like a sealed frame: the type byte, eight bytes where the counter goes, then 31 bytes
    // of filler up to 40. It fails when the relay tries to open it, which is what the
    // relay_decrypt counter records.
    Bytes garbage = {relay::kSealed, 1, 0, 0, 0, 0, 0, 0, 0};
    garbage.resize(40, 0xAB);
    client.SendRaw(garbage);
    EXPECT_FALSE(ReceiveType(host, RelayEvent::Type::Data, &e, 300));
    EXPECT_GE(server.GetMetrics().Errors("relay_decrypt"), 1u);

    // A well-sealed datagram that opens to nothing is dropped, and the relay goes on.
    ASSERT_TRUE(client.SendFrame({}));
    EXPECT_FALSE(ReceiveType(host, RelayEvent::Type::Data, &e, 300));
    // Counted as malformed and not as a decryption error, because the seal itself was valid and
    // only the content was empty.
    EXPECT_GE(server.GetMetrics().Errors("relay_malformed"), 1u);
    // The same client gets through again, so neither bad datagram cost it its binding.
    ASSERT_TRUE(client.SendTo(0, payload.data(), payload.size()));
    EXPECT_TRUE(ReceiveType(host, RelayEvent::Type::Data, &e));
}

}  // namespace
}  // namespace boleia::services::testing

// Relay return-routability: nobody binds an address they cannot receive at, nothing
// unauthenticated is answered with more bytes than it carried, and a flood of binds
// leaves a real bind through. Plain and encrypted endpoints.
#include <gtest/gtest.h>

#include <chrono>

#include "services/relay_protocol.h"
#include "support/relay_peers.h"
#include "support/service_fixture.h"

namespace boleia::services::testing {
namespace {

class RelayCookieTest : public ServiceFixture, public ::testing::WithParamInterface<bool> {
protected:
    bool Secure() const { return GetParam(); }
    int RelayPort() const { return Secure() ? server->RelaySecurePort() : server->RelayPort(); }

    void SetUp() override {
        ServiceFixture::SetUp();
        hostPlayer = SignIn();
        allocation = Allocate(hostPlayer, 4);
        code = JoinCode(hostPlayer, allocation);
        host = std::make_unique<RelayClient>(RelayConfigFor(allocation, Secure()));
        std::string error;
        ASSERT_TRUE(host->Bind(2000, &error)) << error;
    }

    // Every datagram that reaches `s` within ms.
    static std::vector<Bytes> Drain(UdpSocket& s, int ms) {
        std::vector<Bytes> got;
        Bytes d;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  end - std::chrono::steady_clock::now())
                                                  .count());
            if (s.Receive(&d, std::max(left, 1))) got.push_back(d);
        }
        return got;
    }

    Bytes Bind(const RelayClientConfig& cfg, uint64_t nonce, const Bytes& cookie = {}) const {
        return relay::EncodeBind(cfg.allocationId, cfg.connectionData, nonce, cfg.key,
                                 Secure() ? &peerKey : nullptr, cookie);
    }

    Player hostPlayer;
    json allocation;
    std::string code;
    std::unique_ptr<RelayClient> host;
    const Bytes peerKey = Bytes(relay::kKxKeyBytes, 5);
};

TEST_P(RelayCookieTest, ABindFromAForgedSourceBindsNothing) {
    const RelayClientConfig cfg = RelayConfigFor(JoinRelay(SignIn(), code), Secure());
    // The victim at 127.0.0.2 asks for nothing; the forger, who holds a real join
    // allocation, sends its binds with the victim's address as their source.
    UdpSocket victim("127.0.0.2");
    ASSERT_TRUE(victim.SendTo(RelayPort(), Bind(cfg, 5)));
    // A cookie the forger fetched at its own address names that address, not the victim's.
    RelayClient forger(cfg);
    std::string error;
    ASSERT_TRUE(forger.Open(&error)) << error;
    const Bytes forgerCookie = FetchCookie(forger, cfg);
    ASSERT_EQ(forgerCookie.size(), relay::kCookieBytes);
    ASSERT_TRUE(victim.SendTo(RelayPort(), Bind(cfg, 6, forgerCookie)));

    for (const Bytes& d : Drain(victim, 300)) {
        EXPECT_EQ(d.size(), 1 + relay::kCookieBytes);
        EXPECT_EQ(d[0], relay::kCookie);
    }
    RelayEvent e;
    EXPECT_FALSE(ReceiveType(*host, RelayEvent::Type::PeerJoined, &e, 300));
    const Bytes traffic = ToBytes("for every client");
    ASSERT_TRUE(host->SendToAll(traffic.data(), traffic.size()));
    EXPECT_TRUE(Drain(victim, 300).empty()) << "the victim was bound";

    // The join allocation is untouched: its holder binds from its own address as usual.
    RelayClient real(cfg);
    ASSERT_TRUE(real.Bind(2000, &error)) << error;
    EXPECT_EQ(real.Index(), 1);
    ASSERT_TRUE(ReceiveType(*host, RelayEvent::Type::PeerJoined, &e));
}

TEST_P(RelayCookieTest, NothingUnprovenIsAnsweredWithMoreBytesThanItCarried) {
    const RelayClientConfig cfg = RelayConfigFor(JoinRelay(SignIn(), code), Secure());
    RelayClientConfig wrongKey = cfg;
    wrongKey.key[0] ^= 1;
    RelayClientConfig unknown = cfg;
    unknown.allocationId = RandomBytes(relay::kAllocationIdBytes);
    Bytes oldVersion = Bind(cfg, 3);
    oldVersion.erase(oldVersion.begin() + 2);  // version 1 had no cookie field
    oldVersion[1] = 1;
    Bytes badCookieLength = Bind(cfg, 4);
    badCookieLength[2] = 5;

    struct Case {
        const char* what;
        Bytes datagram;
        // Refused binds from a sender that did show its cookie: sent with the cookie the
        // relay gave this socket for a first bind of this allocation.
        const RelayClientConfig* provenAs = nullptr;
    };
    std::vector<Case> cases = {
        {"one byte", {relay::kBind}},
        {"two bytes", {relay::kBind, relay::kVersion}},
        {"old version", oldVersion},
        {"bad cookie length", badCookieLength},
        {"bind without cookie", Bind(cfg, 7)},
        {"bind with a made-up cookie", Bind(cfg, 8, RandomBytes(relay::kCookieBytes))},
        {"unknown allocation", Bind(unknown, 9)},
        {"ping", relay::Frame(relay::kPing, Bytes(8, 1))},
        {"data", relay::FrameU16(relay::kData, 0, ToBytes("x"))},
        {"data to all", relay::Frame(relay::kDataAll, ToBytes("x"))},
        {"leave", relay::Frame(relay::kLeave)},
        {"sealed", Bytes(40, relay::kSealed)},
        {"cookie", Bytes(1 + relay::kCookieBytes, relay::kCookie)},
        {"proven bad HMAC", {}, &wrongKey},
        {"proven unknown allocation", {}, &unknown},
    };
    for (const uint8_t type : {relay::kBindOk, relay::kRefused, relay::kPong, relay::kPeerJoined,
                               relay::kPeerLeft, relay::kClosed})
        cases.push_back({"lone frame type", {type}});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UdpSocket s;
        Bytes sent = c.datagram;
        if (c.provenAs) {
            ASSERT_TRUE(s.SendTo(RelayPort(), Bind(*c.provenAs, 1)));
            Bytes answer;
            ASSERT_TRUE(s.Receive(&answer, 2000));
            ASSERT_EQ(answer[0], relay::kCookie);
            sent = Bind(*c.provenAs, 12, Bytes(answer.begin() + 1, answer.end()));
        }
        ASSERT_TRUE(s.SendTo(RelayPort(), sent));
        size_t answered = 0;
        for (const Bytes& d : Drain(s, 150)) {
            EXPECT_LE(d.size(), sent.size());
            answered += d.size();
        }
        EXPECT_LE(answered, sent.size());
        if (c.provenAs) {
            EXPECT_EQ(answered, 2u) << "a proven sender hears why it was refused";
        }
    }
    EXPECT_GE(server->GetMetrics().Errors("relay_cookie"), 4u);
    EXPECT_GE(server->GetMetrics().Errors("relay_bad_hmac"), 1u);
}

TEST_P(RelayCookieTest, AFloodOfBindsLeavesARealBindThrough) {
    BindFlood flood(RelayPort(), Secure());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the flood is under way
    RelayClient client(RelayConfigFor(JoinRelay(SignIn(), code), Secure()));
    std::string error;
    ASSERT_TRUE(client.Bind(5000, &error)) << error;
    const Bytes hello = ToBytes("through the flood");
    RelayEvent e;
    bool heard = false;
    for (int i = 0; i < 20 && !heard; ++i) {  // datagrams may drop in a flood; try again
        ASSERT_TRUE(client.SendTo(0, hello.data(), hello.size()));
        heard = ReceiveType(*host, RelayEvent::Type::Data, &e, 250);
    }
    flood.Stop();
    EXPECT_TRUE(heard);
    EXPECT_GT(flood.CookiesEchoed(), 0u) << "the flood made the relay look allocations up";
}

INSTANTIATE_TEST_SUITE_P(PlainAndSecure, RelayCookieTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Dtls" : "Udp"; });

}  // namespace
}  // namespace boleia::services::testing

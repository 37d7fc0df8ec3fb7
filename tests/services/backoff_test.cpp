// Guessing costs the guesser's address: join codes, forged tokens and refused relay binds
// earn waits that double, while other addresses carry on.
#include <gtest/gtest.h>

#include "services/backoff.h"
#include "services/relay_client.h"
#include "support/raw_http.h"
#include "support/service_fixture.h"

namespace boleia::services::testing {
namespace {

// Checks that repeated failures make an address wait, over HTTP, over the relay and on the counter
// class by itself. The fixture allows three free failures a minute, then waits of 1 s that double
// up to 8 s. Failures come from wrong join codes, forged tokens or relay binds with a bad key, and
// the manual clock decides when a wait is over. Calls from other loopback addresses show that the
// wait belongs to one address.
class BackoffTest : public ServiceFixture {
protected:
    ServerOptions Options() override {
        ServerOptions o = TestOptions(&clock);
        o.failures.freeFailuresPerMinute = 3;
        o.failures.firstWaitMs = 1000;
        o.failures.maxWaitMs = 8000;
        return o;
    }
    Reply Guess(const Player& p, int i) {
        // Varies the last character, wrapping at 31 to stay inside the index range used for the
        // alphabet.
        const std::string code = std::string("ZZZZZ") + kJoinCodeAlphabet[i % 31];
        return api->Post("/v1/relay/join", {{"joinCode", code}}, p.token);
    }
};

TEST_F(BackoffTest, JoinCodeGuessesWaitLongerEachTimeWhileOtherAddressesCarryOn) {
    Player guesser = SignIn();
    Player other = SignIn();
    // Three free failures, then the fourth earns a wait.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Guess(guesser, i).Code(), "join_code_not_found") << i;
    // The fourth failure was still answered as a wrong code but started a 1 s wait, so this fifth
    // guess is turned away with 429 instead.
    Reply blocked = Guess(guesser, 6);
    EXPECT_EQ(blocked.status, 429);
    EXPECT_EQ(blocked.Code(), "backed_off");
    EXPECT_EQ(blocked.body["error"]["message"],
              "too many failed attempts from this address: wait 1 s");
    EXPECT_EQ(RawCall("127.0.0.2", server->HttpPort(), "GET", "/v1/lobbies/joined", "", other.token)
                  .status,
              200);

    // With wait = 2, advancing 2 s ends the current wait, guess 7 fails and earns 4 s, and guess 8
    // reports it. Guess 8 must not lengthen the wait itself, or the next advance would be too
    // short. The last round stays at 8 s. The rounds take 15 s in all, so the minute's allowance
    // does not return midway.
    for (int wait : {1, 2, 4, 8}) {  // each failure past the allowance doubles the wait
        clock.AdvanceMs(wait * 1000);
        EXPECT_EQ(Guess(guesser, 7).Code(), "join_code_not_found");
        const int next = std::min(wait * 2, 8);
        EXPECT_EQ(
            Guess(guesser, 8).body["error"]["message"],
            "too many failed attempts from this address: wait " + std::to_string(next) + " s");
    }
}

TEST_F(BackoffTest, ForgedTokensCostTheirAddress) {
    Player honest = SignIn();
    const int port = server->HttpPort();
    std::vector<std::string> codes;
    // Eight attempts pass the three free ones with room to spare; the first and last answers show
    // the change from a token error to a wait.
    for (int i = 0; i < 8; ++i)
        codes.push_back(RawCall("127.0.0.3", port, "GET", "/v1/lobbies/joined", "",
                                "v1.forged." + std::to_string(i))
                            .Code());
    EXPECT_EQ(codes.front(), "invalid_token");
    EXPECT_EQ(codes.back(), "backed_off");
    EXPECT_EQ(api->Get("/v1/lobbies/joined", honest.token).status, 200);
}

TEST_F(BackoffTest, RefusedRelayBindsMakeTheAddressWait) {
    Player host = SignIn();
    json a = Allocate(host);
    RelayClientConfig forged = RelayConfigFor(a, false);
    // Flipping one bit of the key leaves the rest of the configuration right, so the bind fails on
    // its HMAC.
    forged.key[0] ^= 1;
    std::string error;
    for (int i = 0; i < 4; ++i) {
        RelayClient c(forged);
        EXPECT_FALSE(c.Bind(1000, &error));
        EXPECT_NE(error.find("HMAC"), std::string::npos) << error;
    }
    {
        RelayClient honestButLate(RelayConfigFor(a, false));  // same address: not heard
        // The key is right here, yet the bind fails because the address is still waiting after
        // four forged ones.
        EXPECT_FALSE(honestButLate.Bind(600, &error));
    }
    EXPECT_GE(server->GetMetrics().Errors("relay_backed_off"), 1u);
    // One second covers the first wait, so the unheard bind must not have extended it.
    clock.AdvanceMs(1000);
    RelayClient c(RelayConfigFor(a, false));
    EXPECT_TRUE(c.Bind(2000, &error)) << error;
}

TEST(AddressBackoff, QuietTimeForgivesAnAddress) {
    ManualClock clock;
    AddressBackoff backoff(clock, {2, 1000, 8000});
    const uint32_t ip = ParseIpv4("10.0.0.7");
    // The first octet lands in the highest byte: 10 becomes 0x0A and 7 the lowest byte.
    EXPECT_EQ(ip, 0x0A000007u);
    EXPECT_EQ(backoff.Failed(ip), 0);
    EXPECT_EQ(backoff.Failed(ip), 0);
    // Two failures are free under this configuration, so the third is the first to cost 1000 ms.
    EXPECT_EQ(backoff.Failed(ip), 1000);
    EXPECT_EQ(backoff.WaitMs(ParseIpv4("10.0.0.8")), 0);
    clock.AdvanceMs(1000);
    EXPECT_EQ(backoff.Failed(ip), 2000);
    clock.AdvanceMs(60'000);  // the allowance is back and the strikes are forgotten
    EXPECT_EQ(backoff.WaitMs(ip), 0);
    EXPECT_EQ(backoff.Failed(ip), 0);
    EXPECT_EQ(backoff.Failed(ip), 0);
    EXPECT_EQ(backoff.Failed(ip), 1000);
}

}  // namespace
}  // namespace boleia::services::testing

// Sign-in: anonymous ids, device identities, tokens forged, altered, expired, renewed.
#include <gtest/gtest.h>

#include "services/codec.h"
#include "support/service_fixture.h"

namespace boleia::services::testing {
namespace {

// Drives the sign-in, renewal and token checks of a live service through its HTTP API. Tokens come
// from a sign-in and are then presented on an ordinary lobby call, which shows whether the service
// accepts them. Time is the fixture's manual clock, so expiry and rate refill happen when a test
// advances it. A second fixture lowers the call rate to make the per-player limit reachable in a
// few calls.
class AuthTest : public ServiceFixture {};

TEST_F(AuthTest, AnonymousSignInGivesDistinctPlayersWithExpiringTokens) {
    Reply a = api->Post("/v1/auth/anonymous", json::object());
    Reply b = api->Post("/v1/auth/anonymous", json::object());
    ASSERT_EQ(a.status, 200);
    EXPECT_FALSE(a.body["playerId"].get<std::string>().empty());
    EXPECT_NE(a.body["playerId"], b.body["playerId"]);
    // Exact equality works because the manual clock stands still between the sign-in and this
    // check: a token lasts 3,600,000 ms, one hour.
    EXPECT_EQ(a.body["expiresMs"].get<int64_t>(), clock.NowMs() + 3'600'000);
}

TEST_F(AuthTest, DeviceIdentityBringsBackTheSamePlayer) {
    json device = {{"deviceId", "phone-1"}, {"deviceSecret", "0123456789abcdef0123"}};
    Reply first = api->Post("/v1/auth/anonymous", device);
    Reply again = api->Post("/v1/auth/anonymous", device);
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(first.body["playerId"], again.body["playerId"]);

    // The first sign-in tied the device id to its secret. This one is well formed but different,
    // so the answer is 401 rather than the 400 given for malformed arguments.
    device["deviceSecret"] = "somebody-elses-secret";
    Reply stolen = api->Post("/v1/auth/anonymous", device);
    EXPECT_EQ(stolen.status, 401);
    EXPECT_EQ(stolen.Code(), "invalid_device_secret");
}

TEST_F(AuthTest, BadDeviceArgumentsAreRefused) {
    // An id and a secret have to come together; each case breaks one rule on presence, length or
    // type, and all share one error code.
    const json cases[] = {
        {{"deviceId", "phone"}},                             // no secret
        {{"deviceSecret", "0123456789abcdef"}},              // no id
        {{"deviceId", "phone"}, {"deviceSecret", "short"}},  // secret too short
        {{"deviceId", std::string(200, 'x')}, {"deviceSecret", "0123456789abcdef"}},
        {{"deviceId", 5}, {"deviceSecret", "0123456789abcdef"}},  // wrong type
    };
    for (const auto& c : cases) {
        Reply r = api->Post("/v1/auth/anonymous", c);
        EXPECT_EQ(r.status, 400) << c.dump();
        EXPECT_EQ(r.Code(), "invalid_argument") << c.dump();
    }
}

TEST_F(AuthTest, CallsWithoutAValidTokenAreRefused) {
    Player p = SignIn();
    // A token reads "v1.", payload, ".", signature. Skipping three characters and stopping at the
    // last dot leaves the payload alone.
    std::string payload = p.token.substr(3, p.token.rfind('.') - 3);
    std::string altered = *FromBase64Url(payload);
    // Swaps the player id for a run of 'a' of equal length, so the payload keeps its shape and the
    // old signature no longer matches its content.
    altered.replace(altered.find(p.id), p.id.size(), std::string(p.id.size(), 'a'));
    std::string alteredToken = "v1." + Base64Url(altered) + p.token.substr(p.token.rfind('.'));
    std::string flippedSig = p.token;
    // Chooses a letter that differs from the present one, so the signature text changes whatever
    // it ended with.
    flippedSig.back() = flippedSig.back() == 'A' ? 'B' : 'A';

    // A token signed by another service's key.
    ManualClock otherClock;
    Server other(TestOptions(&otherClock));
    std::string error;
    ASSERT_TRUE(other.Start(&error)) << error;
    Player foreign;
    {
        // The inner scope destroys this client before the server it talks to is stopped.
        Api otherApi("127.0.0.1", other.HttpPort());
        foreign = SignIn(&otherApi);
    }
    other.Stop();

    struct Case {
        std::string header;
        const char* code;
    };
    const Case cases[] = {
        {"", "unauthorized"},
        {"garbage", "invalid_token"},
        {alteredToken, "invalid_token"},
        {flippedSig, "invalid_token"},
        {foreign.token, "invalid_token"},
        {p.token + "x", "invalid_token"},
    };
    for (const auto& c : cases) {
        Reply r = api->Get("/v1/lobbies/joined", c.header);
        EXPECT_EQ(r.status, 401) << c.header;
        EXPECT_EQ(r.Code(), c.code) << c.header;
    }
    // The untouched token still works, so the refusals above come from the changes and not from
    // the player or the call.
    EXPECT_EQ(api->Get("/v1/lobbies/joined", p.token).status, 200);
}

TEST_F(AuthTest, ExpiredTokensAreRefusedAndRenewalExtends) {
    Player p = SignIn();
    // Fifty minutes in, the first token is still valid, which renewal needs. The new one runs a
    // full hour from now, to minute 110, not from the first sign-in.
    clock.AdvanceMs(3'000'000);
    Reply renewed = api->Post("/v1/auth/renew", json::object(), p.token);
    ASSERT_EQ(renewed.status, 200);
    EXPECT_EQ(renewed.body["playerId"], p.id);
    EXPECT_EQ(renewed.body["expiresMs"].get<int64_t>(), clock.NowMs() + 3'600'000);

    // 3,000,000 + 700,000 = 3,700,000 ms, past the first token's 3,600,000 but well before the
    // renewed one's 6,600,000.
    clock.AdvanceMs(700'000);  // first token is past its hour, the renewed one is not
    Reply old = api->Get("/v1/lobbies/joined", p.token);
    EXPECT_EQ(old.status, 401);
    EXPECT_EQ(old.Code(), "token_expired");
    // An expired token cannot renew itself; the player has to sign in again.
    EXPECT_EQ(api->Post("/v1/auth/renew", json::object(), p.token).Code(), "token_expired");
    EXPECT_EQ(api->Get("/v1/lobbies/joined", renewed.body["token"]).status, 200);
}

class RateLimitTest : public ServiceFixture {
protected:
    ServerOptions Options() override {
        ServerOptions o = TestOptions(&clock);
        o.rateLimitPerSecond = 1;
        o.rateLimitBurst = 3;
        return o;
    }
};

TEST_F(RateLimitTest, PlayersOverTheirRateAreToldSoUntilTokensComeBack) {
    Player p = SignIn();
    Player other = SignIn();
    // The burst of three is spent while the clock stands still, so nothing refills and the fourth
    // call is refused.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(api->Get("/v1/lobbies/joined", p.token).status, 200);
    Reply limited = api->Get("/v1/lobbies/joined", p.token);
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.Code(), "rate_limited");
    EXPECT_EQ(limited.body["error"]["message"],
              "rate limited: at most 1 calls/s per player (bursts of 3)");
    EXPECT_EQ(api->Get("/v1/lobbies/joined", other.token).status, 200);  // per player
    // One second at one call per second gives back one call, just enough for the next line.
    clock.AdvanceMs(1000);
    EXPECT_EQ(api->Get("/v1/lobbies/joined", p.token).status, 200);
}

}  // namespace
}  // namespace boleia::services::testing

// Health, metrics and the error bodies of the HTTP layer.
#include <gtest/gtest.h>

#include "services/embedded_server.h"
#include "support/service_fixture.h"

namespace boleia::services::testing {
namespace {

// Checks the service's plumbing over real HTTP: the health and metrics answers, the JSON errors
// for bad calls, and the embedded server's start and stop. The first tests use the fixture's
// server, while the last starts its own and asks it for its ports.
class HttpApiTest : public ServiceFixture {};

TEST_F(HttpApiTest, HealthAndMetricsAnswer) {
    Reply h = api->Get("/healthz");
    EXPECT_EQ(h.status, 200);
    EXPECT_EQ(h.body["status"], "ok");
    Player p = SignIn();
    CreateRoom(p, "Sala");
    // This room does not exist; the failed lookup is made on purpose so that the error counter
    // below reads 1.
    api->Get("/v1/lobbies/nada", p.token);
    std::string m = api->GetText("/metrics");
    // The relay lines are matched without a value, since just their presence matters; the others
    // include the exact count.
    for (const char* line : {"boleia_rooms 1", "boleia_players 1", "boleia_allocations 0",
                             "boleia_relay_datagrams_total{direction=\"in\"}",
                             "boleia_relay_bytes_total{direction=\"out\"}",
                             "boleia_errors_total{kind=\"lobby_not_found\"} 1"})
        EXPECT_NE(m.find(line), std::string::npos) << line << "\n" << m;
}

TEST_F(HttpApiTest, UnknownCallsAndOversizedBodiesGetJsonErrors) {
    Reply missing = api->Get("/v1/nothing");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.Code(), "not_found");
    Player p = SignIn();
    // 70 KiB of spaces is not valid JSON either, so the 413 shows that size is judged before
    // content.
    Reply big = api->PostRaw("/v1/lobbies", std::string(70 * 1024, ' '), p.token);
    EXPECT_EQ(big.status, 413);
    EXPECT_EQ(big.Code(), "payload_too_large");
    // An array is valid JSON, but a call's body has to be an object.
    Reply notObject = api->PostRaw("/v1/lobbies", "[1,2]", p.token);
    EXPECT_EQ(notObject.Code(), "invalid_json");
}

TEST(EmbeddedServer, StartsOnFreeLoopbackPortsAndStops) {
    EmbeddedServer embedded;
    std::string error;
    ASSERT_TRUE(embedded.Start(&error)) << error;
    EXPECT_TRUE(embedded.Running());
    EXPECT_EQ(embedded.BaseUrl(), "http://127.0.0.1:" + std::to_string(embedded.HttpPort()));
    EXPECT_GT(embedded.RelayPort(), 0);
    EXPECT_GT(embedded.RelaySecurePort(), 0);
    EXPECT_NE(embedded.RelayPort(), embedded.RelaySecurePort());
    {
        // The scope ends this client before the server stops.
        Api api("127.0.0.1", embedded.HttpPort());
        EXPECT_EQ(api.Get("/healthz").status, 200);
    }
    embedded.Stop();
    EXPECT_FALSE(embedded.Running());
    // With no server listening there is no HTTP status, and the test client reports -1.
    EXPECT_EQ(Api("127.0.0.1", embedded.HttpPort()).Get("/healthz").status, -1);
}

}  // namespace
}  // namespace boleia::services::testing

// Relay allocations and join codes over the HTTP API.
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "services/codec.h"
#include "services/relay_allocations.h"
#include "support/service_fixture.h"

namespace boleia::services::testing {
namespace {

// These tests follow an allocation through the HTTP API: a host creates it, asks for its join
// code, and another player trades the code for an allocation of its own on the same endpoints. The
// fixture supplies the server and the request helpers. The last test needs neither and calls
// NormalizeJoinCode directly.
class RelayAllocationTest : public ServiceFixture {};

TEST_F(RelayAllocationTest, AllocationCarriesIdKeyAndBothEndpoints) {
    Player host = SignIn();
    json a = Allocate(host, 8);
    EXPECT_EQ(FromBase64(a["allocationId"].get<std::string>())->size(), 16u);
    // The hex form is the one that goes into the joincode URL: 16 bytes become 32 digits.
    EXPECT_EQ(Hex(*FromBase64(a["allocationId"].get<std::string>())), a["allocationIdHex"]);
    EXPECT_EQ(FromBase64(a["key"].get<std::string>())->size(), 64u);
    EXPECT_FALSE(FromBase64(a["connectionData"].get<std::string>())->empty());
    EXPECT_EQ(a["region"], "default");
    EXPECT_EQ(a["maxConnections"], 8);
    EXPECT_EQ(a["relayInstance"], server->InstanceId());
    ASSERT_EQ(a["endpoints"].size(), 2u);
    EXPECT_EQ(a["endpoints"][0]["connectionType"], "udp");
    EXPECT_EQ(a["endpoints"][0]["port"], server->RelayPort());
    EXPECT_EQ(a["endpoints"][1]["connectionType"], "dtls");
    EXPECT_EQ(a["endpoints"][1]["port"], server->RelaySecurePort());
    EXPECT_EQ(a["endpoints"][1]["host"], "127.0.0.1");
    EXPECT_EQ(server->CurrentGauges().allocations, 1u);
}

TEST_F(RelayAllocationTest, BadAllocationRequestsAreRefused) {
    Player host = SignIn();
    // In turn: no count, a count too low, one too high, and an unknown region beside a valid
    // count.
    const json cases[] = {json::object(),
                          {{"maxConnections", 0}},
                          {{"maxConnections", 101}},
                          {{"maxConnections", 4}, {"region", "mars"}}};
    for (const auto& c : cases)
        EXPECT_EQ(api->Post("/v1/relay/allocations", c, host.token).Code(), "invalid_argument")
            << c.dump();
    EXPECT_EQ(api->Post("/v1/relay/allocations", {{"maxConnections", 4}}).Code(), "unauthorized");
}

TEST_F(RelayAllocationTest, JoinCodesAreShortUnambiguousStableAndOwned) {
    Player host = SignIn();
    Player other = SignIn();
    json a = Allocate(host);
    std::string code = JoinCode(host, a);
    ASSERT_EQ(code.size(), 6u);
    for (char c : code) EXPECT_NE(std::string(kJoinCodeAlphabet).find(c), std::string::npos);
    // Asking again for the same allocation returns the existing code instead of issuing a second
    // one.
    EXPECT_EQ(JoinCode(host, a), code);
    Reply stranger =
        api->Post("/v1/relay/allocations/" + a["allocationIdHex"].get<std::string>() + "/joincode",
                  json::object(), other.token);
    EXPECT_EQ(stranger.Code(), "forbidden");
    // 32 hex digits make a well-formed id, so the answer concerns a missing allocation and not a
    // malformed request.
    Reply missing = api->Post("/v1/relay/allocations/" + std::string(32, 'a') + "/joincode",
                              json::object(), host.token);
    EXPECT_EQ(missing.Code(), "allocation_not_found");

    std::set<std::string> codes{code};
    for (int i = 0; i < 60; ++i) codes.insert(JoinCode(host, Allocate(host)));
    // The set drops repeats, so 61 entries mean that the first code and the 60 later ones all
    // differ.
    EXPECT_EQ(codes.size(), 61u);
}

TEST_F(RelayAllocationTest, JoiningByCodeIgnoresCaseAndHandsOutTheHostsConnectionData) {
    Player host = SignIn();
    Player client = SignIn();
    json a = Allocate(host);
    std::string code = JoinCode(host, a);
    std::string lower = code;
    // The cast matters because tolower is undefined for negative char values.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    json j = JoinRelay(client, lower);
    EXPECT_EQ(j["hostConnectionData"], a["connectionData"]);
    // The client gets its own id and key. Only the host's connection data and the endpoints are
    // shared.
    EXPECT_NE(j["allocationId"], a["allocationId"]);
    EXPECT_NE(j["key"], a["key"]);
    EXPECT_EQ(j["endpoints"], a["endpoints"]);

    // "ZZZZZZ" is a valid code that leads nowhere, while the next two break the format and get a
    // different error.
    EXPECT_EQ(api->Post("/v1/relay/join", {{"joinCode", "ZZZZZZ"}}, client.token).Code(),
              "join_code_not_found");
    EXPECT_EQ(api->Post("/v1/relay/join", {{"joinCode", "AB0O1I"}}, client.token).Code(),
              "invalid_argument");
    EXPECT_EQ(api->Post("/v1/relay/join", {{"joinCode", "ABC"}}, client.token).Code(),
              "invalid_argument");
}

TEST(JoinCodeFormat, NormalizeReadsWithoutCaseAndRefusesLookAlikes) {
    const std::pair<const char*, const char*> cases[] = {
        {"abc234", "ABC234"}, {"XyZ789", "XYZ789"}, {"ABC23O", ""},  {"ABC231", ""}, {"ABCDEI", ""},
        {"ABCDEL", ""},       {"ABCDE", ""},        {"ABCDEFG", ""}, {"AB CDE", ""}, {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(NormalizeJoinCode(in), out) << in;
}

}  // namespace
}  // namespace boleia::services::testing

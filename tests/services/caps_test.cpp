// Caps on what players and addresses may hold: rooms, room data, query answers,
// sign-ins, allocations and join allocations that never bind.
#include <gtest/gtest.h>

#include <set>

#include "services/relay_client.h"
#include "support/raw_http.h"
#include "support/service_fixture.h"

namespace boleia::services::testing {
namespace {

// Sets small limits on a live service and checks that holders are stopped at them and get their
// place back afterwards. Each fixture lowers the limits for its own subject: rooms, sign-ins or
// relay allocations. Tests fill a limit, read the error code and the wording of the refusal, then
// free a place by deleting, advancing the manual clock or running maintenance. They also check
// that one player's or address's use does not shut out others before a shared limit is reached.
bool Mentions(const Reply& r, const std::string& text) {
    return r.body["error"]["message"].get<std::string>().find(text) != std::string::npos;
}

class RoomCapsTest : public ServiceFixture {
protected:
    // The limits are low enough for a test to reach in a few calls. A query may carry more bytes
    // than one room's data may hold, so an answer has space for at least one full room.
    ServerOptions Options() override {
        ServerOptions o = TestOptions(&clock);
        o.lobby.maxRoomsPerPlayer = 3;
        o.lobby.maxRooms = 10;
        o.lobby.maxDataBytes = 1000;
        o.lobby.maxQueryBytes = 4096;
        return o;
    }
    // Returns the reply unchecked, because several tests expect the creation to be refused.
    Reply Create(const Player& p, const std::string& name, const json& data = json::object()) {
        return api->Post("/v1/lobbies", {{"name", name}, {"maxPlayers", 4}, {"data", data}},
                         p.token);
    }
};

TEST_F(RoomCapsTest, RotatingPlayersCannotFloodTheLobby) {
    Player a = SignIn();
    std::vector<std::string> mine;
    for (int i = 0; i < 3; ++i) {
        Reply r = Create(a, "A" + std::to_string(i));
        ASSERT_EQ(r.status, 200) << r.body.dump();
        mine.push_back(r.body["id"]);
    }
    Reply fourth = Create(a, "A3");
    EXPECT_EQ(fourth.status, 429);
    EXPECT_EQ(fourth.Code(), "limit_reached");
    EXPECT_TRUE(Mentions(fourth, "at most 3 rooms")) << fourth.body.dump();
    // A deletion frees the place at once; no clock step or maintenance run is needed before the
    // next creation.
    ASSERT_EQ(api->Delete("/v1/lobbies/" + mine[0], a.token).status, 204);
    EXPECT_EQ(Create(a, "A4").status, 200);  // a deleted room gives its place back

    // New players, one after another, fill the service to its cap and no further.
    for (int made = 3; made < 10; ++made) ASSERT_EQ(Create(SignIn(), "B").status, 200);
    Reply full = Create(SignIn(), "C");
    EXPECT_EQ(full.Code(), "limit_reached");
    EXPECT_TRUE(Mentions(full, "limit of 10 rooms")) << full.body.dump();
}

TEST_F(RoomCapsTest, ARoomsDataHasAByteCap) {
    Player host = SignIn();
    // Each value of 600 bytes would fit alone; together they hold 1200, over the cap of 1000. The
    // cap therefore applies to the room's data as a whole.
    const json big = {{"a", {{"value", std::string(600, 'a')}}},
                      {"b", {{"value", std::string(600, 'b')}}}};
    Reply refused = Create(host, "Sala", big);
    EXPECT_EQ(refused.Code(), "invalid_argument");
    EXPECT_TRUE(Mentions(refused, "at most 1000 bytes")) << refused.body.dump();

    Reply made = Create(host, "Sala", {{"a", {{"value", std::string(600, 'a')}}}});
    ASSERT_EQ(made.status, 200);
    const std::string path = "/v1/lobbies/" + made.body["id"].get<std::string>();
    // The update is small by itself but would take the stored data past the cap, so the service
    // has to count what the room already holds.
    Reply grown = api->Post(path + "/data", {{"data", {{"b", {{"value", std::string(600, 'b')}}}}}},
                            host.token);
    EXPECT_EQ(grown.Code(), "invalid_argument");
    // A refused update must leave the room as it was, with no part of the new data stored.
    EXPECT_FALSE(api->Get(path, host.token).body["data"].contains("b"));
}

TEST_F(RoomCapsTest, AQueryAnswerStopsAtItsByteCapAndContinues) {
    std::set<std::string> made;
    for (int i = 0; i < 6; ++i) {
        // A new host each time, since one player could hold only three of the six rooms.
        Player host = SignIn();
        Reply r = Create(host, "Sala" + std::to_string(i),
                         {{"blob", {{"value", std::string(900, 'x')}}}});
        ASSERT_EQ(r.status, 200);
        made.insert(r.body["id"].get<std::string>());
        // Gives each room a different creation time on the manual clock.
        clock.AdvanceMs(1);
    }
    Player reader = SignIn();
    std::set<std::string> seen;
    json q = {{"count", 100}};
    size_t firstPage = 0;
    // Ten pages are more than six rooms need; the bound keeps a continuation token that never ends
    // from hanging the test.
    for (int page = 0; page < 10; ++page) {
        Reply r = api->Post("/v1/lobbies/query", q, reader.token);
        ASSERT_EQ(r.status, 200);
        if (page == 0) firstPage = r.body["results"].size();
        // The insert reports false for an id already present, so a room repeated on a later page
        // fails here.
        for (const auto& room : r.body["results"]) EXPECT_TRUE(seen.insert(room["id"]).second);
        if (r.body["continuationToken"].is_null()) break;
        q["continuationToken"] = r.body["continuationToken"];
    }
    EXPECT_GE(firstPage, 1u);
    // Six values of 900 bytes make 5400, over the 4096 allowed, so the count of 100 is not what
    // ends the first page.
    EXPECT_LT(firstPage, 6u) << "six rooms of 900 bytes fit no 4 KiB answer";
    // Equality with the created set shows that paging skipped no room and returned no foreign one.
    EXPECT_EQ(seen, made);
}

class SignInCapTest : public ServiceFixture {
protected:
    ServerOptions Options() override {
        ServerOptions o = TestOptions(&clock);
        o.signInsPerMinute = 5;
        return o;
    }
};

TEST_F(SignInCapTest, OneAddressMakesOnlySoManyPlayersAMinute) {
    // The clock does not move, so all five sign-ins fall within the same minute and use up the
    // address's allowance.
    for (int i = 0; i < 5; ++i) SignIn();
    Reply sixth = api->Post("/v1/auth/anonymous", json::object());
    EXPECT_EQ(sixth.status, 429);
    EXPECT_EQ(sixth.Code(), "rate_limited");
    EXPECT_TRUE(Mentions(sixth, "at most 5 sign-ins a minute")) << sixth.body.dump();
    // The same call from another loopback address passes, so the count is kept per address.
    EXPECT_EQ(RawCall("127.0.0.2", server->HttpPort(), "POST", "/v1/auth/anonymous", "{}").status,
              200);
    clock.AdvanceMs(60'000);
    EXPECT_EQ(api->Post("/v1/auth/anonymous", json::object()).status, 200);
}

class AllocationCapsTest : public ServiceFixture {
protected:
    ServerOptions Options() override {
        ServerOptions o = TestOptions(&clock);
        o.allocations.maxPerPlayer = 2;
        o.allocations.maxPendingJoins = 4;
        o.allocations.pendingJoinMs = 10'000;
        return o;
    }
    // Binds the join allocation on the plain endpoint; "" on success, else the error.
    static std::string Bind(const json& joined) {
        // The client lives only for this call. Tests that fill an allocation this way rely on its
        // connection still being counted after the client is gone.
        RelayClient c(RelayConfigFor(joined, false));
        std::string error;
        return c.Bind(2000, &error) ? "" : error;
    }
};

TEST_F(AllocationCapsTest, APlayerHoldsOnlyAFewAllocationsAtATime) {
    Player host = SignIn();
    Allocate(host);
    Allocate(host);
    Reply third = api->Post("/v1/relay/allocations", {{"maxConnections", 2}}, host.token);
    EXPECT_EQ(third.Code(), "limit_reached");
    EXPECT_TRUE(Mentions(third, "at most 2 relay allocations")) << third.body.dump();
    Allocate(SignIn());  // another player is not held back

    // Advancing the clock alone is not relied on: the maintenance run that follows is what clears
    // the two unused allocations before the host asks again.
    clock.AdvanceMs(60'000);  // never bound: the relay frees both
    server->RunMaintenance();
    EXPECT_EQ(api->Post("/v1/relay/allocations", {{"maxConnections", 2}}, host.token).status, 200);
}

TEST_F(AllocationCapsTest, JoinsThatNeverBindKeepNobodyOut) {
    Player host = SignIn();
    json a = Allocate(host, 2);
    const std::string code = JoinCode(host, a);
    // Thirty joins from six players, none of them bound, go against a limit of four waiting joins
    // and two connections. They must not use up the places of players who do connect.
    for (int who = 0; who < 6; ++who) {
        Player squatter = SignIn();
        for (int i = 0; i < 5; ++i) JoinRelay(squatter, code);
    }
    for (int i = 0; i < 2; ++i) {
        // Each of these players binds right after joining, so the join turns into one of the two
        // connections before the next player asks.
        json joined = JoinRelay(SignIn(), code);
        EXPECT_EQ(Bind(joined), "") << "player " << i;
    }
    // Both connections are now bound, so the third player is refused at the join itself and never
    // gets as far as a bind.
    Reply third = api->Post("/v1/relay/join", {{"joinCode", code}}, SignIn().token);
    EXPECT_EQ(third.Code(), "allocation_full");
    EXPECT_TRUE(Mentions(third, "all 2 client connections")) << third.body.dump();
}

TEST_F(AllocationCapsTest, AWaitingJoinLapsesOrIsReplacedByTheSamePlayersNext) {
    Player host = SignIn();
    const std::string code = JoinCode(host, Allocate(host, 4));
    Player p = SignIn();
    json first = JoinRelay(p, code);
    json second = JoinRelay(p, code);
    // A player has one waiting join per allocation here: the newer one takes the place of the
    // older, whose credentials stop working.
    EXPECT_NE(Bind(first), "");  // replaced by the second
    EXPECT_EQ(Bind(second), "");

    json late = JoinRelay(SignIn(), code);
    // Exactly the 10,000 ms set for waiting joins, so reaching the limit is already enough to
    // lapse.
    clock.AdvanceMs(10'000);
    JoinRelay(SignIn(), code);  // the next join clears what has lapsed
    EXPECT_NE(Bind(late).find("unknown allocation"), std::string::npos);
}

}  // namespace
}  // namespace boleia::services::testing

// Lobby: rooms, data visibility, host-only calls, joins, removal, expiry.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "support/service_fixture.h"

namespace boleia::services::testing {
namespace {

// Exercises rooms over the HTTP API as different players. The tests sign players in, create a room
// and then repeat calls on its paths with the token of a host, member or outsider, checking both
// the status and the error code. Expiry is reached by advancing the fixture's clock by hand.
class LobbyTest : public ServiceFixture {
protected:
    // The rest is appended as it stands, so it needs its own leading slash: "/join" gives
    // "/v1/lobbies/<id>/join".
    std::string Path(const json& room, const std::string& rest = "") {
        return "/v1/lobbies/" + room["id"].get<std::string>() + rest;
    }
};

// One value for everybody and one for members only, so a single room shows both sides of the
// visibility rule.
const json kData = {{"joinCode", {{"value", "ABC234"}, {"visibility", "public"}}},
                    {"START_KEY", {{"value", "SECRET"}, {"visibility", "member"}}}};

TEST_F(LobbyTest, CreateAndGetShowTheRoom) {
    Player host = SignIn();
    json room = CreateRoom(host, "Sala_1234", 8, false, kData);
    EXPECT_EQ(room["name"], "Sala_1234");
    EXPECT_EQ(room["maxPlayers"], 8);
    // Eight places less the one the host takes on creating the room.
    EXPECT_EQ(room["availableSlots"], 7);
    EXPECT_EQ(room["hostId"], host.id);
    // Can be compared exactly because the server reads the fixture's clock, which has not moved
    // since.
    EXPECT_EQ(room["createdMs"].get<int64_t>(), clock.NowMs());
    ASSERT_EQ(room["members"].size(), 1u);
    EXPECT_EQ(room["data"]["START_KEY"]["value"], "SECRET");  // the host is a member

    Reply got = api->Get(Path(room), host.token);
    ASSERT_EQ(got.status, 200);
    EXPECT_EQ(got.body["id"], room["id"]);
    EXPECT_EQ(api->Get("/v1/lobbies/nosuchroom", host.token).Code(), "lobby_not_found");
}

TEST_F(LobbyTest, CreateRefusesBadInput) {
    Player p = SignIn();
    // The cases break one rule each: name missing, empty or 65 characters long; size of 0, 101 or
    // given as text; and a data value that is a number, has an unknown visibility or runs to 3000
    // characters.
    const json cases[] = {
        {{"maxPlayers", 4}},
        {{"name", ""}, {"maxPlayers", 4}},
        {{"name", std::string(65, 'n')}, {"maxPlayers", 4}},
        {{"name", "a"}, {"maxPlayers", 0}},
        {{"name", "a"}, {"maxPlayers", 101}},
        {{"name", "a"}, {"maxPlayers", "8"}},
        {{"name", "a"}, {"maxPlayers", 4}, {"data", {{"k", {{"value", 3}}}}}},
        {{"name", "a"},
         {"maxPlayers", 4},
         {"data", {{"k", {{"value", "v"}, {"visibility", "x"}}}}}},
        {{"name", "a"}, {"maxPlayers", 4}, {"data", {{"k", {{"value", std::string(3000, 'v')}}}}}},
    };
    for (const auto& c : cases) {
        Reply r = api->Post("/v1/lobbies", c, p.token);
        EXPECT_EQ(r.status, 400) << c.dump();
        EXPECT_EQ(r.Code(), "invalid_argument") << c.dump();
    }
    // Out-of-range counts are refused whole, never cut to fit an int, and the message
    // names the range the service really uses.
    for (const json& max : {json(101), json(1'000'000), json(4'294'967'298LL),
                            json(18'446'744'073'709'551'615ULL), json(-4'294'967'295LL)}) {
        // 4,294,967,298 cut to 32 bits would read as 2, and -4,294,967,295 as 1. Both lie in
        // range, so a cut would create a room where an error is due.
        Reply r = api->Post("/v1/lobbies", {{"name", "a"}, {"maxPlayers", max}}, p.token);
        EXPECT_EQ(r.Code(), "invalid_argument") << max.dump();
        EXPECT_EQ(r.body["error"]["message"], "maxPlayers must be 1 to 100") << max.dump();
    }
    // A body that cannot be parsed has its own code, distinct from a parsed one with wrong values.
    Reply junk = api->PostRaw("/v1/lobbies", "{not json", p.token);
    EXPECT_EQ(junk.Code(), "invalid_json");
}

TEST_F(LobbyTest, MemberOnlyValuesNeverReachNonMembers) {
    Player host = SignIn();
    Player outsider = SignIn();
    json room = CreateRoom(host, "Secreta", 4, false, kData);

    // Outsiders may read the room itself; the member-only key is left out altogether, not sent
    // with an empty value.
    Reply got = api->Get(Path(room), outsider.token);
    EXPECT_TRUE(got.body["data"].contains("joinCode"));
    EXPECT_FALSE(got.body["data"].contains("START_KEY"));

    // The listing is a second way to the same data and has to filter it too.
    Reply listed = api->Post("/v1/lobbies/query", json::object(), outsider.token);
    ASSERT_EQ(listed.body["results"].size(), 1u);
    EXPECT_FALSE(listed.body["results"][0]["data"].contains("START_KEY"));

    // A non-member's refused update does not leak the value in its error either.
    Reply refused = api->Post(Path(room, "/data"), {{"data", {{"joinCode", {{"value", "X"}}}}}},
                              outsider.token);
    // Searches the whole body as text, so the value would be found wherever in the answer it
    // stood.
    EXPECT_EQ(refused.body.dump().find("SECRET"), std::string::npos);

    // The same player sees the value as soon as the join succeeds, in the answer to the join
    // itself.
    Reply joined = api->Post(Path(room, "/join"), json::object(), outsider.token);
    ASSERT_EQ(joined.status, 200);
    EXPECT_EQ(joined.body["data"]["START_KEY"]["value"], "SECRET");
}

TEST_F(LobbyTest, UpdateChangesOnlyTheKeysSentAndOnlyForTheHost) {
    Player host = SignIn();
    Player member = SignIn();
    json room = CreateRoom(host, "Sala", 4, false, kData);
    api->Post(Path(room, "/join"), json::object(), member.token);

    // An update is a patch: a key with a value is set, a key sent as null is removed, and
    // START_KEY, which is not mentioned, stays.
    Reply up =
        api->Post(Path(room, "/data"),
                  {{"data", {{"ready", {{"value", "1"}}}, {"joinCode", nullptr}}}}, host.token);
    ASSERT_EQ(up.status, 200) << up.body.dump();
    EXPECT_EQ(up.body["data"]["ready"]["value"], "1");
    EXPECT_FALSE(up.body["data"].contains("joinCode"));
    EXPECT_EQ(up.body["data"]["START_KEY"]["value"], "SECRET");

    // The sender is in the room, so this shows that membership alone does not allow a change.
    Reply change =
        api->Post(Path(room, "/data"), {{"data", {{"ready", {{"value", "0"}}}}}}, member.token);
    EXPECT_EQ(change.status, 403);
    EXPECT_EQ(change.Code(), "not_host");
    // Sending back the values exactly as they stand changes nothing and is allowed.
    Reply echo =
        api->Post(Path(room, "/data"), {{"data", {{"ready", {{"value", "1"}}}}}}, member.token);
    EXPECT_EQ(echo.status, 200);
    // Still "1": the member's refused "0" left no trace.
    EXPECT_EQ(api->Get(Path(room), host.token).body["data"]["ready"]["value"], "1");
}

TEST_F(LobbyTest, HeartbeatAndDeleteAreTheHostsAlone) {
    Player host = SignIn();
    Player member = SignIn();
    json room = CreateRoom(host, "Sala");
    api->Post(Path(room, "/join"), json::object(), member.token);

    // The caller has joined the room, so the refusal is about not being its host.
    EXPECT_EQ(api->Post(Path(room, "/heartbeat"), json::object(), member.token).Code(), "not_host");
    EXPECT_EQ(api->Delete(Path(room), member.token).Code(), "not_host");
    EXPECT_EQ(api->Post(Path(room, "/heartbeat"), json::object(), host.token).status, 204);
    EXPECT_EQ(api->Delete(Path(room), host.token).status, 204);
    EXPECT_EQ(api->Get(Path(room), host.token).Code(), "lobby_not_found");
    // Deleting twice is an error, not a silent success; the room is looked up before the host is
    // checked.
    EXPECT_EQ(api->Delete(Path(room), host.token).Code(), "lobby_not_found");
}

TEST_F(LobbyTest, JoinIsRefusedWhenFullAndRepeatsChangeNothing) {
    Player host = SignIn();
    Player a = SignIn();
    Player b = SignIn();
    // Of the two places the host has one, so a single guest fills the room.
    json room = CreateRoom(host, "Dupla", 2);
    EXPECT_EQ(api->Post(Path(room, "/join"), json::object(), a.token).status, 200);
    // The room is full by now, yet a player already inside gets it back with the member count
    // unchanged. Checking for free places before membership would refuse this call.
    EXPECT_EQ(api->Post(Path(room, "/join"), json::object(), a.token).body["members"].size(), 2u);
    Reply full = api->Post(Path(room, "/join"), json::object(), b.token);
    EXPECT_EQ(full.status, 409);
    EXPECT_EQ(full.Code(), "lobby_full");
    EXPECT_EQ(api->Post("/v1/lobbies/nope/join", json::object(), b.token).Code(),
              "lobby_not_found");
}

TEST_F(LobbyTest, PrivateRoomsAreJoinableByIdButNeverListed) {
    Player host = SignIn();
    Player guest = SignIn();
    json hidden = CreateRoom(host, "Privada", 4, true);
    CreateRoom(host, "Publica", 4, false);
    Reply listed = api->Post("/v1/lobbies/query", json::object(), guest.token);
    ASSERT_EQ(listed.body["results"].size(), 1u);
    EXPECT_EQ(listed.body["results"][0]["name"], "Publica");
    // The id is all that a guest needs to enter a room the listing hides.
    EXPECT_EQ(api->Post(Path(hidden, "/join"), json::object(), guest.token).status, 200);
}

TEST_F(LobbyTest, PlayersLeaveThemselvesOrAreRemovedByTheHost) {
    Player host = SignIn();
    Player a = SignIn();
    Player b = SignIn();
    json room = CreateRoom(host, "Sala");
    api->Post(Path(room, "/join"), json::object(), a.token);
    api->Post(Path(room, "/join"), json::object(), b.token);

    // One guest may not remove another. The code is "forbidden" and not "not_host", since players
    // may also make this call for themselves.
    Reply other = api->Delete(Path(room, "/players/" + b.id), a.token);
    EXPECT_EQ(other.status, 403);
    EXPECT_EQ(other.Code(), "forbidden");
    EXPECT_EQ(api->Delete(Path(room, "/players/" + a.id), a.token).status, 204);
    // The player has already left, so even the host gets an error for removing them again.
    EXPECT_EQ(api->Delete(Path(room, "/players/" + a.id), host.token).Code(), "player_not_member");
    EXPECT_EQ(api->Delete(Path(room, "/players/" + b.id), host.token).status, 204);
    EXPECT_EQ(api->Get(Path(room), host.token).body["members"].size(), 1u);

    // The host leaving leaves the room without a host.
    EXPECT_EQ(api->Delete(Path(room, "/players/" + host.id), host.token).status, 204);
    Reply after = api->Get(Path(room), a.token);
    EXPECT_EQ(after.body["hostId"], "");
    EXPECT_EQ(after.body["members"].size(), 0u);
}

TEST_F(LobbyTest, APlayerTheHostRemovedStaysOutWhileTheRoomLives) {
    Player host = SignIn();
    Player kicked = SignIn();
    Player leaver = SignIn();
    json room = CreateRoom(host, "Privada", 4, true, kData);
    // Both join alike and then go by different ways: the host removes one, the other leaves
    // unaided.
    for (const Player* p : {&kicked, &leaver})
        ASSERT_EQ(api->Post(Path(room, "/join"), json::object(), p->token).status, 200);
    ASSERT_EQ(api->Delete(Path(room, "/players/" + kicked.id), host.token).status, 204);
    ASSERT_EQ(api->Delete(Path(room, "/players/" + leaver.id), leaver.token).status, 204);

    Reply back = api->Post(Path(room, "/join"), json::object(), kicked.token);
    EXPECT_EQ(back.status, 403);
    EXPECT_EQ(back.Code(), "forbidden");
    // The refusal must not carry the room, or the join would hand over the member-only value it
    // denies.
    EXPECT_FALSE(back.body.contains("data"));
    // A removed player can still read the room by id, but only as an outsider does.
    EXPECT_FALSE(api->Get(Path(room), kicked.token).body["data"].contains("START_KEY"));
    // Leaving of one's own accord closes no door.
    EXPECT_EQ(api->Post(Path(room, "/join"), json::object(), leaver.token).status, 200);
    // The host and the player who came back; the removed one is not counted.
    EXPECT_EQ(api->Get(Path(room), host.token).body["members"].size(), 2u);
}

TEST_F(LobbyTest, NamesWithControlOrBidiCharactersAreRefused) {
    Player p = SignIn();
    struct Case {
        std::string name;
        const char* code;   // "" = accepted
        const char* fault;  // what the message says
    };
    const char* bad = "invalid_argument";
    // Two names are written as adjacent literals because a hex escape takes in all the hex digits
    // after it: "\xae" followed directly by "evil" would swallow the "e". The zero byte likewise
    // needs the explicit length of 11.
    const Case cases[] = {
        {std::string("Sala\0oculta", 11), bad, "control characters (U+0000)"},
        {"Sala\x1b[31m", bad, "control characters (U+001B)"},
        {"Sala\x7f", bad, "control characters (U+007F)"},
        {"Sala\xc2\x85", bad, "control characters (U+0085)"},
        {"Sala\xe2\x80\xae"
         "evil",
         bad, "bidirectional-formatting characters (U+202E)"},
        {"Sala\xe2\x81\xa6"
         "x",
         bad, "bidirectional-formatting characters (U+2066)"},
        {"Sala\xe2\x80\x8f", bad, "bidirectional-formatting characters (U+200F)"},
        {"Sala\xff", "invalid_json", "not valid JSON"},      // the body's own UTF-8 check
        {"Sala\xc0\xaf", "invalid_json", "not valid JSON"},  // overlong "/"
        {"Caminhão do Zé \xf0\x9f\x9a\x9a", "", ""},
    };
    for (const auto& c : cases) {
        // Written by hand: the JSON library will not encode invalid UTF-8.
        std::string escaped;
        // Read as unsigned, so bytes from 0x80 up are not negative and do not pass for control
        // characters in the test below.
        for (unsigned char ch : c.name) {
            char buf[8];
            if (ch < 0x20 || ch == 0x7f) {
                std::snprintf(buf, sizeof buf, "\\u%04x", ch);
                escaped += buf;
            } else {
                // Other bytes go out unchanged, including the broken UTF-8 that the "invalid_json"
                // cases need.
                escaped += static_cast<char>(ch);
            }
        }
        Reply r = api->PostRaw("/v1/lobbies", "{\"name\": \"" + escaped + "\", \"maxPlayers\": 4}",
                               p.token);
        if (*c.code == 0) {
            EXPECT_EQ(r.status, 200) << r.body.dump();
            continue;
        }
        ASSERT_EQ(r.Code(), c.code) << escaped;
        // Looks for part of the message only, enough to show that the right character was named by
        // its code point.
        EXPECT_NE(r.body["error"]["message"].get<std::string>().find(c.fault), std::string::npos)
            << r.body.dump();
    }
    // Data keys fall under the same rule as names; this one ends in U+202E.
    Reply key = api->Post(
        "/v1/lobbies",
        {{"name", "Sala"}, {"maxPlayers", 4}, {"data", {{"chave\u202e", {{"value", "v"}}}}}},
        p.token);
    EXPECT_EQ(key.Code(), "invalid_argument");
}

TEST_F(LobbyTest, JoinedRoomsListsTheCallersMemberships) {
    Player host = SignIn();
    Player p = SignIn();
    json r1 = CreateRoom(host, "Um");
    json r2 = CreateRoom(host, "Dois");
    CreateRoom(host, "Tres");
    api->Post(Path(r2, "/join"), json::object(), p.token);
    // Puts the two joins at different times. p joined "Dois" first, so it comes first although
    // "Um" is the older room: the list follows joining, not creation.
    clock.AdvanceMs(5);
    api->Post(Path(r1, "/join"), json::object(), p.token);
    Reply joined = api->Get("/v1/lobbies/joined", p.token);
    ASSERT_EQ(joined.status, 200);
    EXPECT_EQ(joined.body["lobbyIds"], json::array({r2["id"], r1["id"]}));
    // Creating a room makes the host a member, so all three count.
    EXPECT_EQ(api->Get("/v1/lobbies/joined", host.token).body["lobbyIds"].size(), 3u);
}

TEST_F(LobbyTest, RoomsWithoutHeartbeatAreUnlistedThenDeleted) {
    Player host = SignIn();
    json kept = CreateRoom(host, "Viva");
    json dropped = CreateRoom(host, "Parada");
    auto listedNames = [&] {
        std::set<std::string> names;
        // Queries afresh on each call, so the same helper shows the listing before and after the
        // clock moves.
        Reply listed = api->Post("/v1/lobbies/query", json::object(), host.token);
        for (const auto& r : listed.body["results"]) names.insert(r["name"].get<std::string>());
        return names;
    };
    // At 29 s both rooms are still listed. Only "Viva" then gets a heartbeat, which starts its
    // time again.
    clock.AdvanceMs(29'000);
    EXPECT_EQ(api->Post(Path(kept, "/heartbeat"), json::object(), host.token).status, 204);
    EXPECT_EQ(listedNames().size(), 2u);
    // "Viva" was last heard from 2 s ago and so stays in the listing.
    clock.AdvanceMs(2'000);  // 31 s without a heartbeat for "Parada"
    EXPECT_EQ(listedNames(), std::set<std::string>{"Viva"});
    EXPECT_EQ(api->Get(Path(dropped), host.token).status, 200);  // still there by id

    // One more hour puts both rooms over the limit: "Viva" is 3,602 s and "Parada" 3,631 s past
    // its last sign of life.
    clock.AdvanceMs(3'600'000);
    // Called by hand, so that the deletion happens now and does not depend on real time passing.
    server->RunMaintenance();
    Player later = SignIn();  // the host's token has expired by now too
    EXPECT_EQ(api->Get(Path(dropped), later.token).Code(), "lobby_not_found");
    EXPECT_EQ(api->Get(Path(kept), later.token).Code(), "lobby_not_found");
    EXPECT_EQ(server->CurrentGauges().rooms, 0u);
}

}  // namespace
}  // namespace boleia::services::testing

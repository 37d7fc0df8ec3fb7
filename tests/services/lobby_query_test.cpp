// Lobby queries: filters, orders, page size and continuation tokens.
#include <gtest/gtest.h>

#include <set>

#include "support/service_fixture.h"

namespace boleia::services::testing {
namespace {

using Names = std::vector<std::string>;

// Fills the lobby with four rooms whose names, sizes and creation times sort differently, so the
// order of a result tells which field was used. The tests then send queries as the host and
// compare names. With the host seated, the free slots are Bravo 3, Alfa 0, Delta 4 and Charlie 2.
class LobbyQueryTest : public ServiceFixture {
protected:
    void SetUp() override {
        // Has to come first: signing in and creating rooms need the server and client that the
        // base sets up.
        ServiceFixture::SetUp();
        host = SignIn();
        // name, maxPlayers, extra members; created 1 ms apart in this order.
        const std::tuple<const char*, int, int> rooms[] = {
            {"Bravo", 4, 0}, {"Alfa", 2, 1}, {"Delta", 8, 3}, {"Charlie", 3, 0}};
        for (const auto& [name, max, extra] : rooms) {
            json r = CreateRoom(host, name, max);
            // Each join signs in a new player, since a repeated join by the same one would take no
            // further slot.
            for (int i = 0; i < extra; ++i)
                api->Post("/v1/lobbies/" + r["id"].get<std::string>() + "/join", json::object(),
                          SignIn().token);
            // Also runs after the last room, so the clock stands 4 ms past Bravo and 1 ms past
            // Charlie.
            clock.AdvanceMs(1);
        }
    }
    std::vector<std::string> ListNames(const json& query) {
        Reply r = api->Post("/v1/lobbies/query", query, host.token);
        // Does not stop the test: gtest's ASSERT macros cannot be used in a function that returns
        // a value.
        EXPECT_EQ(r.status, 200) << r.body.dump();
        std::vector<std::string> names;
        for (const auto& room : r.body["results"]) names.push_back(room["name"]);
        return names;
    }
    Player host;
};

TEST_F(LobbyQueryTest, FiltersSelectRooms) {
    struct Case {
        json filter;
        Names expected;  // newest first, the default order
    };
    // "-1" lets even the full room through, while "0" drops Alfa. In the last case now - 3 is
    // exactly Alfa's creation time, so GT leaves only Delta and Charlie.
    const Case cases[] = {
        {{{"field", "availableSlots"}, {"op", "GT"}, {"value", "-1"}},
         {"Charlie", "Delta", "Alfa", "Bravo"}},
        {{{"field", "availableSlots"}, {"op", "GT"}, {"value", "0"}},
         {"Charlie", "Delta", "Bravo"}},
        {{{"field", "availableSlots"}, {"op", "EQ"}, {"value", "0"}}, {"Alfa"}},
        {{{"field", "name"}, {"op", "EQ"}, {"value", "Delta"}}, {"Delta"}},
        {{{"field", "name"}, {"op", "NE"}, {"value", "Delta"}}, {"Charlie", "Alfa", "Bravo"}},
        {{{"field", "name"}, {"op", "LT"}, {"value", "C"}}, {"Alfa", "Bravo"}},
        {{{"field", "maxPlayers"}, {"op", "GE"}, {"value", "4"}}, {"Delta", "Bravo"}},
        {{{"field", "maxPlayers"}, {"op", "LE"}, {"value", "3"}}, {"Charlie", "Alfa"}},
        {{{"field", "created"}, {"op", "GT"}, {"value", std::to_string(clock.NowMs() - 3)}},
         {"Charlie", "Delta"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ListNames({{"filters", json::array({c.filter})}}), c.expected) << c.filter.dump();
    // Both filters must hold: the first drops Alfa with its size of 2, the second drops Charlie
    // with its 2 free slots.
    EXPECT_EQ(ListNames({{"filters",
                          {{{"field", "maxPlayers"}, {"op", "GT"}, {"value", "2"}},
                           {{"field", "availableSlots"}, {"op", "GE"}, {"value", "3"}}}}}),
              (Names{"Delta", "Bravo"}));
}

TEST_F(LobbyQueryTest, OrdersSortRooms) {
    struct Case {
        json order;
        Names expected;
    };
    // An empty order means newest first, yet an order that names a field without a direction sorts
    // ascending. So "created" alone reverses the default.
    const Case cases[] = {
        {json::array(), {"Charlie", "Delta", "Alfa", "Bravo"}},
        {{{{"field", "created"}}}, {"Bravo", "Alfa", "Delta", "Charlie"}},
        {{{{"field", "created"}, {"descending", true}}}, {"Charlie", "Delta", "Alfa", "Bravo"}},
        {{{{"field", "name"}}}, {"Alfa", "Bravo", "Charlie", "Delta"}},
        {{{{"field", "name"}, {"descending", true}}}, {"Delta", "Charlie", "Bravo", "Alfa"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ListNames({{"order", c.order}}), c.expected) << c.order.dump();
}

TEST_F(LobbyQueryTest, BadQueriesAreRefused) {
    // Covers counts just outside 1 to 100, an unknown field, operator and order, a number that is
    // not one, and filters that are no list.
    const json cases[] = {
        {{"count", 0}},
        {{"count", 101}},
        {{"filters", {{{"field", "color"}, {"op", "EQ"}, {"value", "x"}}}}},
        {{"filters", {{{"field", "name"}, {"op", "LIKE"}, {"value", "x"}}}}},
        {{"filters", {{{"field", "maxPlayers"}, {"op", "EQ"}, {"value", "four"}}}}},
        {{"filters", "all"}},
        {{"order", {{{"field", "players"}}}}},
    };
    for (const auto& c : cases) {
        Reply r = api->Post("/v1/lobbies/query", c, host.token);
        EXPECT_EQ(r.status, 400) << c.dump();
        EXPECT_EQ(r.Code(), "invalid_argument") << c.dump();
    }
}

TEST_F(LobbyQueryTest, CountsOutOfRangeAreRefusedNotWrapped) {
    // 2^32+5 cut to 32 bits would read as 5.
    for (const json& count : {json(4'294'967'301LL), json(18'446'744'073'709'551'615ULL),
                              json(-4'294'967'291LL), json(0), json(101)}) {
        // -4,294,967,291 would read as 5 too if cut to 32 bits, and the second value is 2^64 - 1,
        // beyond a signed 64-bit integer. The exact message shows that the range check refused
        // them.
        Reply r = api->Post("/v1/lobbies/query", {{"count", count}}, host.token);
        EXPECT_EQ(r.status, 400) << count.dump();
        EXPECT_EQ(r.body["error"]["message"], "count must be 1 to 100") << count.dump();
    }
    // 2^32 + 2 would pass as 2 if cut, so the relay's own count is held to the same rule.
    Reply big =
        api->Post("/v1/relay/allocations", {{"maxConnections", 4'294'967'298LL}}, host.token);
    EXPECT_EQ(big.body["error"]["message"], "maxConnections must be 1 to 100");
}

TEST_F(LobbyQueryTest, PagesFollowEachOtherWithoutGapsOrRepeats) {
    // 21 rooms on top of the fixture's four make 25. Numbering from 1000 keeps the digits equally
    // long, so names sort in the order of creation.
    for (int i = 0; i < 21; ++i) {
        CreateRoom(host, "Sala_" + std::to_string(1000 + i));
        clock.AdvanceMs(1);
    }
    json q = {{"order", {{{"field", "name"}}}}};
    Reply first = api->Post("/v1/lobbies/query", q, host.token);
    EXPECT_EQ(first.body["results"].size(), 10u);  // the default count

    std::vector<std::string> all;
    std::string token;
    int pages = 0;
    do {
        // 25 rooms in pages of 7 come as 7, 7, 7 and 4, hence the four pages expected below.
        q["count"] = 7;
        q["continuationToken"] = token;
        Reply page = api->Post("/v1/lobbies/query", q, host.token);
        ASSERT_EQ(page.status, 200) << page.body.dump();
        for (const auto& r : page.body["results"]) all.push_back(r["name"]);
        // The last page carries null for its token, which becomes an empty string here and ends
        // the loop.
        token = page.body["continuationToken"].is_null() ? "" : page.body["continuationToken"];
        ++pages;
        // Made once the first page has ended at "Sala_1002", so the cursor is already past this
        // name and the total stays at 25.
        if (pages == 1) CreateRoom(host, "AAA_new");  // sorts before the cursor: not seen
    } while (!token.empty());
    EXPECT_EQ(pages, 4);
    EXPECT_EQ(all.size(), 25u);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    // A set drops repeats, so equal sizes mean that no room came twice.
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), all.size());
}

TEST_F(LobbyQueryTest, ContinuationTokensAreCheckedAgainstTheQuery) {
    // One room out of four leaves more to read, so the answer has to carry a token.
    Reply page = api->Post("/v1/lobbies/query", {{"count", 1}}, host.token);
    std::string token = page.body["continuationToken"];
    // The token was made under the default order. Under another one its position would mean
    // nothing, so it is refused.
    Reply otherQuery = api->Post(
        "/v1/lobbies/query",
        {{"count", 1}, {"continuationToken", token}, {"order", {{{"field", "name"}}}}}, host.token);
    EXPECT_EQ(otherQuery.Code(), "invalid_continuation");
    Reply junk = api->Post("/v1/lobbies/query", {{"continuationToken", "%%%"}}, host.token);
    EXPECT_EQ(junk.Code(), "invalid_continuation");
    // The same token with the query that made it still works, so the refusal above was due to the
    // changed order.
    Reply same =
        api->Post("/v1/lobbies/query", {{"count", 1}, {"continuationToken", token}}, host.token);
    EXPECT_EQ(same.status, 200);
}

}  // namespace
}  // namespace boleia::services::testing

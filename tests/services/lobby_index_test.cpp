// Lobby listings read through the memory store's sorted rooms give exactly the pages a
// full read of every room gives, while rooms are made, changed, joined and deleted.
#include <gtest/gtest.h>

#include <random>

#include "services/errors.h"
#include "services/lobby.h"
#include "services/store.h"
#include "support/processes.h"

namespace boleia::services::testing {
namespace {

// The same rooms without their index: the lobby then reads every room for a listing.
class UnindexedRooms final : public Table<Room> {
public:
    // Keeps a reference, so the wrapped table must outlive this object. Both views share the same
    // rooms: a write through either is seen by the other at once.
    explicit UnindexedRooms(Table<Room>& rooms) : rooms_(rooms) {}
    std::optional<Room> Get(const std::string& id) override { return rooms_.Get(id); }
    bool Insert(const std::string& id, const Room& r) override { return rooms_.Insert(id, r); }
    void Put(const std::string& id, const Room& r) override { rooms_.Put(id, r); }
    bool Erase(const std::string& id) override { return rooms_.Erase(id); }
    bool Update(const std::string& id, const Mutator& fn) override { return rooms_.Update(id, fn); }
    void ForEach(const std::function<void(const Room&)>& fn) override { rooms_.ForEach(fn); }
    size_t Size() override { return rooms_.Size(); }

private:
    Table<Room>& rooms_;
};

// Keeps the order of the result, so comparing two lists checks the sorting as well as the
// selection.
std::vector<std::string> Ids(const QueryResult& r) {
    std::vector<std::string> ids;
    for (const auto& room : r.rooms) ids.push_back(room.id);
    return ids;
}

// Run on both backends: the memory store's ordered sets and Redis's sorted sets.
class LobbyIndexTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "redis") {
            std::string why;
            // Where Redis cannot be started the test is skipped, not failed; a skip in SetUp also
            // keeps the test body from running.
            if (!redis.Start(&why)) GTEST_SKIP() << why;
            store = MakeRedisStore(redis.Address(), "boleia", &why);
            ASSERT_TRUE(store) << why;
        } else {
            store = MakeMemoryStore();
        }
        // Without an index both lobbies would read every room, and comparing them would prove
        // nothing.
        ASSERT_NE(store->roomIndex, nullptr);
        // Only the rooms are set in this second store. Its roomIndex is left alone, which is what
        // sends the scanned lobby through the full read.
        plain.rooms = std::make_unique<UnindexedRooms>(*store->rooms);
        indexed = std::make_unique<LobbyService>(*store, clock);
        scanned = std::make_unique<LobbyService>(plain, clock);
    }

    // Few names and clock steps of 0 or 1 ms, so rooms often tie on name and on time.
    void MakeRooms(int n) {
        for (int i = 0; i < n; ++i) {
            // Hosts are numbered on from those already made, so each room gets a host of its own.
            // rooms and hosts grow together: hosts[k] made rooms[k].
            const std::string host = "host" + std::to_string(hosts.size());
            hosts.push_back(host);
            std::map<std::string, DataValue> data = {
                {"joinCode", {"J" + std::to_string(i), Visibility::Public}},
                {"START_KEY", {"K" + std::to_string(i), Visibility::Member}}};
            // Draws from 12 names and sizes of 1 to 6, with about one room in eight private.
            Room r = indexed->Create(host, "Sala_" + std::to_string(rng() % 12),
                                     1 + static_cast<int>(rng() % 6), rng() % 8 == 0, data);
            rooms.push_back(r.id);
            // A room of size 1 is already full with its host. The slot check keeps Join from
            // throwing here, where nothing would catch it.
            if (rng() % 4 == 0 && r.AvailableSlots() > 0) indexed->Join("guest", r.id);
            clock.AdvanceMs(rng() % 2);
        }
    }

    // Joins, data changes, heartbeats, deletions and renames through the table itself.
    void Churn() {
        // Deleted rooms stay in the list, so a later pick may hit one. The lobby's refusal is then
        // swallowed below and the loop moves on.
        for (int i = 0; i < 30 && !rooms.empty(); ++i) {
            const size_t k = rng() % rooms.size();
            const std::string& id = rooms[k];
            try {
                switch (rng() % 5) {
                    case 0:
                        // Players p0 to p49, the same range that the JoinedRooms test asks about.
                        indexed->Join("p" + std::to_string(rng() % 50), id);
                        break;
                    case 1:
                        indexed->UpdateData(hosts[k], id, {{"ready", DataValue{"1"}}});
                        break;
                    case 2:
                        indexed->Heartbeat(hosts[k], id);
                        break;
                    case 3:
                        indexed->Delete(hosts[k], id);
                        break;
                    case 4:
                        // Writes past the lobby, so the index has to follow the table's own Put:
                        // the room must leave its place under the old name and, if now private,
                        // the listing too. A deleted room gives no value and is passed over.
                        if (auto r = store->rooms->Get(id)) {
                            r->name = "Sala_" + std::to_string(rng() % 12);
                            r->isPrivate = rng() % 8 == 0;
                            store->rooms->Put(id, *r);
                        }
                        break;
                }
            } catch (const ServiceError&) {
                // full, deleted or no longer hosted: the next change is tried
            }
        }
        clock.AdvanceMs(rng() % 3);
    }

    QueryOptions RandomQuery() {
        static const FilterField kFields[] = {FilterField::AvailableSlots, FilterField::MaxPlayers,
                                              FilterField::Name, FilterField::Created};
        QueryOptions q;
        q.count = 1 + static_cast<int>(rng() % 12);
        // Zero, one or two filters; two can contradict each other, which makes an empty page a
        // case too.
        for (int i = static_cast<int>(rng() % 3); i > 0; --i) {
            QueryFilter f;
            // The values are drawn near the real ones so that filters cut through the rooms: one
            // of the 12 names in use, a time up to 199 ms after the start, or a number from -1 to
            // 4, where -1 lies below any slot count or room size.
            f.field = kFields[rng() % 4];
            // Covers the operators numbered 0 to 5; one added after them would not be drawn until
            // this range grows.
            f.op = static_cast<FilterOp>(rng() % 6);
            if (f.field == FilterField::Name)
                f.value = "Sala_" + std::to_string(rng() % 12);
            else if (f.field == FilterField::Created)
                f.value = std::to_string(start + static_cast<int64_t>(rng() % 200));
            else
                f.value = std::to_string(static_cast<int>(rng() % 6) - 1);
            q.filters.push_back(f);
        }
        // Up to three orders, and a field may come up twice, even in opposite directions. The
        // later one then has no ties left to break.
        for (int i = static_cast<int>(rng() % 4); i > 0; --i)
            q.order.push_back({rng() % 2 ? OrderField::Name : OrderField::Created, rng() % 2 == 0});
        return q;
    }

    // Pages through q with both lobbies, changing rooms between pages.
    void ExpectSamePages(QueryOptions q, const std::string& asker) {
        // Follows a query for at most 12 pages. A failed ASSERT only leaves this function, so
        // callers test HasFatalFailure() before going on.
        for (int page = 0; page < 12; ++page) {
            // Neither the rooms nor the clock may change between the two queries, or a difference
            // would say nothing about the index.
            QueryResult a = indexed->Query(asker, q);
            QueryResult b = scanned->Query(asker, q);
            ASSERT_EQ(Ids(a), Ids(b)) << "page " << page;
            // Equal tokens mean that both lobbies would go on from the same place.
            ASSERT_EQ(a.continuationToken, b.continuationToken) << "page " << page;
            for (size_t i = 0; i < a.rooms.size(); ++i) ASSERT_EQ(a.rooms[i], b.rooms[i]);
            compared += a.rooms.size();
            if (a.continuationToken.empty()) return;
            // One token serves both lobbies. The changes that follow may rename or delete the very
            // room it was made from.
            q.continuationToken = a.continuationToken;
            if (page % 2 == 0) MakeRooms(2);
            Churn();
        }
    }

    ManualClock clock;
    const int64_t start = clock.NowMs();
    RedisProcess redis;
    // The order of these members matters, as they are destroyed from last to first: the services
    // go before the stores they were built on, plain's wrapper before the table it refers to, and
    // the store before the Redis process.
    std::unique_ptr<Store> store;
    Store plain;
    std::unique_ptr<LobbyService> indexed, scanned;
    // A fixed seed, so that a failing run can be repeated.
    std::mt19937 rng{20240611};
    std::vector<std::string> rooms, hosts;
    size_t compared = 0;  // rooms checked, so a test that lists nothing shows up
};

TEST_P(LobbyIndexTest, RandomQueriesMatchAFullRead) {
    MakeRooms(150);
    // Each full read of Redis reads every room over the wire: fewer queries there.
    const int queries = GetParam() == "redis" ? 70 : 200;
    for (int i = 0; i < queries; ++i) {
        SCOPED_TRACE(i);
        // "guest" has joined about one room in four while "nobody" is in none, so member-only
        // values are compared for insiders as well as outsiders.
        ExpectSamePages(RandomQuery(), i % 3 == 0 ? "guest" : "nobody");
        if (HasFatalFailure()) return;
        if (i % 20 == 0) clock.AdvanceMs(2'500);  // some rooms lapse out of the listing
    }
    // Asks for more than ten rooms per query on average, so that empty results cannot pass for
    // agreement.
    EXPECT_GT(compared, static_cast<size_t>(queries) * 10);
}

TEST_P(LobbyIndexTest, TheGamesQueriesMatchAFullRead) {
    MakeRooms(200);
    QueryOptions listing;
    listing.count = 25;
    QueryOptions byName;
    byName.filters.push_back({FilterField::Name, FilterOp::EQ, "Sala_3"});
    QueryOptions browser;
    browser.filters.push_back({FilterField::AvailableSlots, FilterOp::GT, "0"});
    browser.order = {{OrderField::Name, false}, {OrderField::Created, true}};
    // 200 rooms share 12 names, about 17 to a name, so pages of 7 often break in the middle of one
    // name, and the next page has to resume by creation time.
    browser.count = 7;
    for (const auto& q : {listing, byName, browser}) {
        ExpectSamePages(q, "guest");
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(compared, 100u);
}

TEST_P(LobbyIndexTest, NewRoomsAppearAtOnceAndDeletedOnesAreGone) {
    Room a = indexed->Create("h1", "Alfa", 4, false, {});
    // Sets the two creation times apart, so newest first has one right answer: b, then a.
    clock.AdvanceMs(1);
    Room b = indexed->Create("h2", "Bravo", 4, false, {});
    QueryOptions q;
    EXPECT_EQ(Ids(indexed->Query("x", q)), (std::vector<std::string>{b.id, a.id}));
    indexed->Delete("h2", b.id);
    EXPECT_EQ(Ids(indexed->Query("x", q)), (std::vector<std::string>{a.id}));
    // Neither age nor the deletion just made leaves anything for the sweep to remove.
    EXPECT_EQ(indexed->Sweep(), 0u);
    clock.AdvanceMs(3'600'000);
    // Only a is left to expire after the hour, since b was deleted earlier.
    EXPECT_EQ(indexed->Sweep(), 1u);
    EXPECT_TRUE(indexed->Query("x", q).rooms.empty());
}

TEST_P(LobbyIndexTest, JoinedRoomsAndTheSweepMatchAFullRead) {
    MakeRooms(120);
    for (int i = 0; i < 4; ++i) Churn();
    // The hosts, "guest" and p0 to p49 are the players that MakeRooms and Churn can put into a
    // room.
    std::vector<std::string> players = hosts;
    players.push_back("guest");
    for (int i = 0; i < 50; ++i) {
        players.emplace_back("p");
        players.back() += std::to_string(i);
    }
    for (const auto& p : players) ASSERT_EQ(indexed->JoinedRooms(p), scanned->JoinedRooms(p)) << p;

    // Half an hour on, every third room is kept alive; half an hour later the rest expire.
    clock.AdvanceMs(1'800'000);
    // Counts the heartbeats that were accepted, since a deleted room refuses its own.
    size_t kept = 0;
    for (size_t i = 0; i < rooms.size(); i += 3) {
        try {
            indexed->Heartbeat(hosts[i], rooms[i]);
            ++kept;
        } catch (const ServiceError&) {
            // deleted or no longer hosted by its maker
        }
    }
    clock.AdvanceMs(1'800'000);
    const size_t before = store->rooms->Size();
    // With 90 rooms before and 30 kept alive, for example, the sweep has to report 60.
    EXPECT_EQ(indexed->Sweep(), before - kept);
    // Runs second on purpose: it reads every room, so an expired one that the index overlooked
    // would be found here.
    EXPECT_EQ(scanned->Sweep(), 0u) << "the index missed rooms past their hour";
    EXPECT_EQ(store->rooms->Size(), kept);
    // Asked again because the sweep must also take the deleted rooms out of their members' lists.
    for (const auto& p : players) ASSERT_EQ(indexed->JoinedRooms(p), scanned->JoinedRooms(p)) << p;
}

TEST_P(LobbyIndexTest, NamesThatBeginOtherNamesSortAsTheirBytesDo) {
    // Put straight into the table: the lobby refuses control characters in names, the
    // store must still keep any bytes in order.
    // U+10FFFF, F4 8F BF BF: the highest bytes UTF-8 has.
    const std::string names[] = {"a",
                                 std::string("a\0", 2),
                                 std::string("a\0\0", 3),
                                 std::string("a\0b", 3),
                                 "a\x01",
                                 "ab",
                                 "a\xf4\x8f\xbf\xbf",
                                 "\xf4\x8f\xbf\xbf",
                                 "b",
                                 "a\xf4\x8f\xbf\xbf\xf4\x8f\xbf\xbf"};
    int n = 0;
    for (const auto& name : names)
        for (int copy = 0; copy < 2; ++copy) {
            // Created under a plain name for a valid room and id, then overwritten with the name
            // under test.
            Room r = indexed->Create("h", "x", 4, false, {});
            r.name = name;
            // n counts on across names, so the two copies of a name differ in time: 0 and 1 ms
            // after start for the first name, 2 and 0 for the second.
            r.createdMs = start + n++ % 3;  // ties on time as well
            store->rooms->Put(r.id, r);
        }
    // Runs both directions against no bound, "a" with a zero byte, and "a". The zero byte needs an
    // explicit length, because a string built from a plain literal stops there. As a lower bound
    // it leaves out "a" itself but keeps the longer names that begin with it.
    for (const bool descending : {false, true})
        for (const auto& bound : {std::string(), std::string("a\0", 2), std::string("a")}) {
            QueryOptions q;
            // Names come in pairs, so pages of three split some pair between two pages.
            q.count = 3;
            q.order = {{OrderField::Name, descending}};
            if (!bound.empty()) q.filters.push_back({FilterField::Name, FilterOp::GE, bound});
            ExpectSamePages(q, "guest");
            // The second order runs against the first, so one reversed read of a single sorted
            // sequence cannot satisfy both.
            q.order.push_back({OrderField::Created, !descending});
            ExpectSamePages(q, "guest");
            if (HasFatalFailure()) return;
        }
    EXPECT_GT(compared, 60u);
}

TEST_P(LobbyIndexTest, APageReadsAboutTheRoomsItSends) {
    if (GetParam() != "redis") GTEST_SKIP() << "counted by Redis";
    MakeRooms(600);
    clock.AdvanceMs(5);
    QueryOptions listing;
    listing.count = 25;
    // Both counters run for the life of the Redis process, so they are read after the rooms are
    // made and only the difference counts.
    const long hits = redis.Info("stats", "keyspace_hits");
    const long fullReads = redis.Info("commandstats", "cmdstat_smembers:calls");
    QueryResult page = indexed->Query("guest", listing);
    EXPECT_EQ(page.rooms.size(), 25u);
    // 26 rooms and one sorted-set read, with room for rooms the listing skips.
    EXPECT_LT(redis.Info("stats", "keyspace_hits") - hits, 70);
    indexed->Sweep();
    indexed->JoinedRooms("guest");
    // SMEMBERS stands for a full read here: the query, the sweep and JoinedRooms must not have
    // added a single call.
    EXPECT_EQ(redis.Info("commandstats", "cmdstat_smembers:calls"), fullReads)
        << "something read every room";
}

// The last argument names the cases after their backend, so a failure shows "memory" or "redis"
// where an index would stand.
INSTANTIATE_TEST_SUITE_P(MemoryAndRedis, LobbyIndexTest, ::testing::Values("memory", "redis"),
                         [](const auto& info) { return info.param; });

TEST(LobbyViewTest, OnlyMembersSeeMemberValues) {
    Room room;
    room.id = "r1";
    room.name = "Sala";
    room.maxPlayers = 4;
    room.hostId = "h";
    room.members = {{"h", 5}, {"m", 6}};
    room.data = {{"a", {"1", Visibility::Public}},
                 {"b", {"2", Visibility::Member}},
                 {"c", {"3", Visibility::Public}}};
    room.createdMs = 5;
    room.lastHeartbeatMs = 9;
    // Compares whole rooms: a member's view has to equal the stored room in every compared field.
    EXPECT_EQ(LobbyService::ViewFor(room, "m"), room);
    Room expected = room;
    // Only the member-only value may be missing for an outsider; the member list and times stay
    // visible.
    expected.data.erase("b");
    EXPECT_EQ(LobbyService::ViewFor(room, "outsider"), expected);
}

}  // namespace
}  // namespace boleia::services::testing

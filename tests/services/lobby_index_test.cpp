// Lobby listings read through the memory store's sorted rooms give exactly the pages a
// full read of every room gives, while rooms are made, changed, joined and deleted.
#include <gtest/gtest.h>

#include <random>

#include "services/errors.h"
#include "services/lobby.h"
#include "services/store.h"

namespace boleia::services::testing {
namespace {

// The same rooms without their index: the lobby then reads every room for a listing.
class UnindexedRooms final : public Table<Room> {
public:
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

std::vector<std::string> Ids(const QueryResult& r) {
    std::vector<std::string> ids;
    for (const auto& room : r.rooms) ids.push_back(room.id);
    return ids;
}

class LobbyIndexTest : public ::testing::Test {
protected:
    LobbyIndexTest() {
        plain.rooms = std::make_unique<UnindexedRooms>(*store->rooms);
        EXPECT_NE(store->roomIndex, nullptr);
    }

    // Few names and clock steps of 0 or 1 ms, so rooms often tie on name and on time.
    void MakeRooms(int n) {
        for (int i = 0; i < n; ++i) {
            const std::string host = "host" + std::to_string(hosts.size());
            hosts.push_back(host);
            std::map<std::string, DataValue> data = {
                {"joinCode", {"J" + std::to_string(i), Visibility::Public}},
                {"START_KEY", {"K" + std::to_string(i), Visibility::Member}}};
            Room r = indexed.Create(host, "Sala_" + std::to_string(rng() % 12),
                                    1 + static_cast<int>(rng() % 6), rng() % 8 == 0, data);
            rooms.push_back(r.id);
            if (rng() % 4 == 0 && r.AvailableSlots() > 0) indexed.Join("guest", r.id);
            clock.AdvanceMs(rng() % 2);
        }
    }

    // Joins, data changes, heartbeats, deletions and renames through the table itself.
    void Churn() {
        for (int i = 0; i < 30 && !rooms.empty(); ++i) {
            const size_t k = rng() % rooms.size();
            const std::string& id = rooms[k];
            try {
                switch (rng() % 5) {
                    case 0:
                        indexed.Join("p" + std::to_string(rng() % 50), id);
                        break;
                    case 1:
                        indexed.UpdateData(hosts[k], id, {{"ready", DataValue{"1"}}});
                        break;
                    case 2:
                        indexed.Heartbeat(hosts[k], id);
                        break;
                    case 3:
                        indexed.Delete(hosts[k], id);
                        break;
                    case 4:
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
        for (int i = static_cast<int>(rng() % 3); i > 0; --i) {
            QueryFilter f;
            f.field = kFields[rng() % 4];
            f.op = static_cast<FilterOp>(rng() % 6);
            if (f.field == FilterField::Name)
                f.value = "Sala_" + std::to_string(rng() % 12);
            else if (f.field == FilterField::Created)
                f.value = std::to_string(start + static_cast<int64_t>(rng() % 200));
            else
                f.value = std::to_string(static_cast<int>(rng() % 6) - 1);
            q.filters.push_back(f);
        }
        for (int i = static_cast<int>(rng() % 4); i > 0; --i)
            q.order.push_back({rng() % 2 ? OrderField::Name : OrderField::Created, rng() % 2 == 0});
        return q;
    }

    // Pages through q with both lobbies, changing rooms between pages.
    void ExpectSamePages(QueryOptions q, const std::string& asker) {
        for (int page = 0; page < 12; ++page) {
            QueryResult a = indexed.Query(asker, q);
            QueryResult b = scanned.Query(asker, q);
            ASSERT_EQ(Ids(a), Ids(b)) << "page " << page;
            ASSERT_EQ(a.continuationToken, b.continuationToken) << "page " << page;
            for (size_t i = 0; i < a.rooms.size(); ++i) ASSERT_EQ(a.rooms[i], b.rooms[i]);
            compared += a.rooms.size();
            if (a.continuationToken.empty()) return;
            q.continuationToken = a.continuationToken;
            if (page % 2 == 0) MakeRooms(2);
            Churn();
        }
    }

    ManualClock clock;
    const int64_t start = clock.NowMs();
    std::unique_ptr<Store> store = MakeMemoryStore();
    Store plain;
    LobbyService indexed{*store, clock};
    LobbyService scanned{plain, clock};
    std::mt19937 rng{20240611};
    std::vector<std::string> rooms, hosts;
    size_t compared = 0;  // rooms checked, so a test that lists nothing shows up
};

TEST_F(LobbyIndexTest, RandomQueriesMatchAFullRead) {
    MakeRooms(150);
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        ExpectSamePages(RandomQuery(), i % 3 == 0 ? "guest" : "nobody");
        if (HasFatalFailure()) return;
        if (i % 20 == 0) clock.AdvanceMs(2'500);  // some rooms lapse out of the listing
    }
    EXPECT_GT(compared, 2000u);
}

TEST_F(LobbyIndexTest, TheGamesQueriesMatchAFullRead) {
    MakeRooms(200);
    QueryOptions listing;
    listing.count = 25;
    QueryOptions byName;
    byName.filters.push_back({FilterField::Name, FilterOp::EQ, "Sala_3"});
    QueryOptions browser;
    browser.filters.push_back({FilterField::AvailableSlots, FilterOp::GT, "0"});
    browser.order = {{OrderField::Name, false}, {OrderField::Created, true}};
    browser.count = 7;
    for (const auto& q : {listing, byName, browser}) {
        ExpectSamePages(q, "guest");
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(compared, 100u);
}

TEST_F(LobbyIndexTest, NewRoomsAppearAtOnceAndDeletedOnesAreGone) {
    Room a = indexed.Create("h1", "Alfa", 4, false, {});
    clock.AdvanceMs(1);
    Room b = indexed.Create("h2", "Bravo", 4, false, {});
    QueryOptions q;
    EXPECT_EQ(Ids(indexed.Query("x", q)), (std::vector<std::string>{b.id, a.id}));
    indexed.Delete("h2", b.id);
    EXPECT_EQ(Ids(indexed.Query("x", q)), (std::vector<std::string>{a.id}));
    EXPECT_EQ(indexed.Sweep(), 0u);
    clock.AdvanceMs(3'600'000);
    EXPECT_EQ(indexed.Sweep(), 1u);
    EXPECT_TRUE(indexed.Query("x", q).rooms.empty());
}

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
    EXPECT_EQ(LobbyService::ViewFor(room, "m"), room);
    Room expected = room;
    expected.data.erase("b");
    EXPECT_EQ(LobbyService::ViewFor(room, "outsider"), expected);
}

}  // namespace
}  // namespace boleia::services::testing

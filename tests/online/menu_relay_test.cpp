// The Salas room panel against the embedded services: the typed-text rules, the stepper's
// limits, which rooms the list shows and how, and the refresh guard.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "content/scenes/Scenes.h"
#include "flow/MenuModeSelector.h"
#include "online/LobbyHeartbeat.h"
#include "online/MenuRelay.h"
#include "online/NimbusServices.h"
#include "support/test_world.h"

namespace boleia {
namespace {

using namespace services::client;

// Checks the room panel with client and services running in one process. The first test needs no
// world: it feeds typed text and stored counts to plain functions. The fixture then loads the Menu
// scene, opens the online panel, waits until the relay has started and signs in a second player,
// who makes rooms for the panel to list. Tests press the panel's buttons, step frames until the
// answers have come in, and read the rows back as text.
TEST(MenuRelayText, RoomNamesAndJoinCodesAreTrimmedNormalisedOrRefused) {
    EXPECT_EQ(online::NormalizeRoomName("   Sala   do \t Zé  "), "Sala do Zé");
    EXPECT_EQ(online::NormalizeRoomName(" \t "), "");
    // The é takes two bytes in UTF-8, the 64th and 65th, so the 64-byte limit falls inside it; the
    // whole character goes and 63 letters stay.
    const std::string longName = std::string(63, 'a') + "é" + std::string(136, 'b');  // 200 bytes
    const std::string cut = online::NormalizeRoomName(longName);
    EXPECT_EQ(cut, std::string(63, 'a')) << "cut at a character boundary within 64 bytes";
    EXPECT_EQ(online::DefaultRoomName(1000), "Sala_1000");

    struct Case {
        const char* typed;
        const char* code;
        bool valid;
    } cases[] = {
        {"  abc234 ", "ABC234", true}, {"ab-c2 34", "ABC234", true},
        {"ABO234", "ABO234", false},  // O is not in the relay's alphabet (nor is 0)
        {"ABC1234", "ABC1234", false}, {"", "", false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so a call that doesn't write the flag
        // fails. A refused code still comes back as text: ABC1234 has seven characters and is
        // returned unshortened, marked invalid.
        bool valid = !c.valid;
        EXPECT_EQ(online::NormalizeJoinCode(c.typed, &valid), c.code) << c.typed;
        EXPECT_EQ(valid, c.valid) << c.typed;
    }
    const std::string abc = "abc", three = "3", big = "99999999999";
    // The first argument is the fallback for a room that stores no count. Text that is present but
    // not a number, or beyond the range of an int, gives 0 instead of that fallback.
    EXPECT_EQ(online::RoomPlayerCount(1, nullptr), 1);
    EXPECT_EQ(online::RoomPlayerCount(1, &three), 3);
    EXPECT_EQ(online::RoomPlayerCount(1, &abc), 0);
    EXPECT_EQ(online::RoomPlayerCount(1, &big), 0);
}

struct MenuRelayPanel : ::testing::Test {
    test::TestWorld t{0.02f};
    test::TempDir otherDir;
    // Declared before the client, which is given a raw pointer to it, and so destroyed after it.
    std::unique_ptr<Store> otherStore;
    std::unique_ptr<services::ServicesClient> other;  // another player who makes rooms
    MenuRelay* relay = nullptr;

    // Steps frames, letting the services' answers arrive, until `done` or 15 s of real time.
    template <class F>
    bool Until(F done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            t.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    template <class T>
    T Await(Task<T> task) {
        EXPECT_TRUE(Until([&] { return task.IsDone(); }));
        return task.Result();
    }

    void SetUp() override {
        // A fresh embedded instance: no rooms of earlier tests.
        online::ResetServices();
        // The game's client is reset first, so it doesn't outlive the services it talks to.
        services::StopEmbeddedServices();
        RegisterGameScenes(t.world());
        t.world().LoadSceneNow("Menu");
        t.Step(2);
        t.world().FindObjectOfType<MenuModeSelector>()->painelOnline->SetActive(true);
        relay = t.world().FindObjectOfType<MenuRelay>();
        ASSERT_NE(relay, nullptr);
        ASSERT_TRUE(Until([&] { return relay->started(); })) << "the services never started";
        otherStore = std::make_unique<Store>(otherDir.path());
        other = std::make_unique<services::ServicesClient>(otherStore.get());
        Await(other->Initialize(online::Services().BaseUrl()));
        Await(other->SignInAnonymously());
    }
    void TearDown() override {
        other.reset();
        online::ResetServices();
    }

    Room MakeRoom(const std::string& name, RoomData data,
                  services::ServicesClient* host = nullptr) {
        CreateRoomOptions o;
        o.name = name;
        o.maxPlayers = 6;
        o.data = std::move(data);
        return Await((host ? host : other.get())->CreateRoom(o));
    }
    // One more player, with a store of its own (the services cap the rooms each may host).
    std::unique_ptr<services::ServicesClient> AnotherPlayer(test::TempDir& dir,
                                                            std::unique_ptr<Store>& store) {
        // The client is given a raw pointer to the store, so the caller owns both and must keep
        // the store longer.
        store = std::make_unique<Store>(dir.path());
        auto c = std::make_unique<services::ServicesClient>(store.get());
        Await(c->Initialize(online::Services().BaseUrl()));
        Await(c->SignInAnonymously());
        return c;
    }
    static RoomData Ready(const std::string& version) {
        return {{"ready", {"1"}}, {"joinCode", {"ABC234"}}, {"version", {version}}};
    }
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        Transform& c = relay->content->transform();
        for (int i = 0; i < c.childCount(); ++i) {
            GameObject& row = c.GetChild(i)->gameObject();
            // Destroyed or hidden children aren't rows the player sees; counting them would upset
            // the waits on the list's size.
            if (!row.IsAlive() || !row.activeSelf()) continue;
            rows.push_back(
                row.transform().Find("TxtNome")->gameObject().GetComponent<Text>()->text + " " +
                row.transform().Find("TxtPlayers")->gameObject().GetComponent<Text>()->text);
        }
        return rows;
    }
};

TEST_F(MenuRelayPanel, TheStepperStopsAtItsLimits) {
    // Forty presses outrun the range of 1 to 32 from any starting value within it, in both
    // directions.
    for (int i = 0; i < 40; ++i) relay->btnPlusPlayers->Press();
    EXPECT_EQ(relay->maxPlayers, 32);
    EXPECT_EQ(relay->txtMaxPlayers->text, "32");
    for (int i = 0; i < 40; ++i) relay->btnMinusPlayers->Press();
    EXPECT_EQ(relay->maxPlayers, 1);
    EXPECT_EQ(relay->txtMaxPlayers->text, "1");
}

TEST_F(MenuRelayPanel, TheListShowsReadyRoomsOfThisVersionWithTheirCounts) {
    const std::string v = MenuRelay::GAME_VERSION();
    RoomData abc = Ready(v);
    abc["players"] = {"abc"};
    RoomData three = Ready(v);
    three["players"] = {"3"};
    RoomData notReady = Ready(v);
    notReady["ready"] = {"0"};
    RoomData noCode = Ready(v);
    noCode.erase("joinCode");
    MakeRoom("Pronta", Ready(v));
    MakeRoom("Letras", abc);
    MakeRoom("Tres", three);
    // Versions must match as a whole, so a longer one that begins the same is left out too.
    MakeRoom("Outra versao", Ready(v + ".1"));
    MakeRoom("Carregando", notReady);
    MakeRoom("Sem codigo", noCode);
    MakeRoom("Sem dados", {});
    relay->btnAtualizar->Press();
    ASSERT_TRUE(Until([&] { return Rows().size() >= 3; }));
    // The three good rooms are there; a few more frames give a wrongly accepted one the chance to
    // appear.
    t.Step(5);
    std::vector<std::string> rows = Rows();
    std::sort(rows.begin(), rows.end());
    // The stored "abc" reads as 0, while Pronta stores no count and shows 1. Sorting first keeps
    // the check independent of the listing's order.
    EXPECT_EQ(rows, (std::vector<std::string>{"Letras 0/6", "Pronta 1/6", "Tres 3/6"}));
}

TEST_F(MenuRelayPanel, AtMost25RoomsAreConsideredAndRefreshIsGuardedFor2Seconds) {
    const std::string v = MenuRelay::GAME_VERSION();
    test::TempDir dirs[4];
    std::unique_ptr<Store> stores[4];
    std::unique_ptr<services::ServicesClient> hosts[4];
    for (int h = 0; h < 4; ++h) hosts[h] = AnotherPlayer(dirs[h], stores[h]);
    // i / 8 gives the four hosts 8, 8, 8 and 6 rooms, which spreads the 30 over the cap per
    // player.
    for (int i = 0; i < 30; ++i)
        MakeRoom("Sala " + std::to_string(i), Ready(v), hosts[i / 8].get());
    relay->btnAtualizar->Press();
    ASSERT_TRUE(Until([&] { return Rows().size() == 25; }));
    EXPECT_TRUE(relay->refreshing);
    EXPECT_FALSE(relay->btnAtualizar->interactable);
    // A second press within the cooldown starts no listing: the rows stay as they are.
    Transform& content = relay->content->transform();
    GameObject* first = &content.GetChild(0)->gameObject();
    // Called directly, past the disabled button, so the relay's own guard is tested. A new listing
    // would replace the row objects, which is why the first one is compared by address.
    relay->RefreshClick();
    t.Step(10);
    EXPECT_EQ(&content.GetChild(0)->gameObject(), first);
    EXPECT_TRUE(first->IsAlive());
    ASSERT_TRUE(Until([&] { return !relay->refreshing; }));
    EXPECT_TRUE(relay->btnAtualizar->interactable);
    for (auto& h : hosts) h.reset();
}

TEST_F(MenuRelayPanel, AQuittingHostDeletesItsRoomOnceThoughAskedTwice) {
    Room room = MakeRoom("Sala Que Sai", {}, &online::Services());
    ASSERT_FALSE(room.id.empty());
    LobbyHeartbeat::lobbyId = room.id;
    LobbyHeartbeat::DeleteLobby();  // the game quitting
    LobbyHeartbeat::DeleteLobby();  // the online world unloading on the way out
    // The id stays set until the deletion is answered, and the second call must not start another
    // request: one pending, not two.
    EXPECT_EQ(online::PendingDeletions(), 1);
    EXPECT_TRUE(Until([] { return LobbyHeartbeat::lobbyId.empty(); }));
    EXPECT_EQ(online::PendingDeletions(), 0);
    bool gone = false;
    Task<Room> lookup = other->GetRoom(room.id);
    ASSERT_TRUE(Until([&] { return lookup.IsDone(); }));
    try {
        // Result() throws the service's error, here the expected outcome for a deleted room.
        lookup.Result();
    } catch (const services::ServicesException&) {
        gone = true;
    }
    EXPECT_TRUE(gone) << "the room is still listed";
}

}  // namespace
}  // namespace boleia

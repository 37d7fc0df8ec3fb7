// The room browser tab on the embedded services: the create form's hand-off to scene position
// 2, rooms of other builds, the newer-build notice, paging with its guard, and the start-up
// that leaves rooms of an earlier run.
#include <gtest/gtest.h>

#include "content/online/RoomBrowserTab.h"
#include "online/MultiplayerManager.h"
#include "online/ServerPanelManager.h"
#include "online_fixture.h"
#include "platform/core/application.h"
#include "platform/core/log.h"

namespace boleia {
namespace {

using test::OnlinePeer;
using test::OtherPlayer;
using test::StepWorlds;

// Exercises the browser tab from both sides: the fixture's peer looks at the list while
// OtherPlayer objects host the rooms in it. Results are read from the panels under ContentParent
// and from the peer's store, where hosting and joining leave the keys for the next scene. A
// started scene load is only checked as pending, never run, so checks that expect no load must
// come before the action that starts one. The start-up tests use a fixture of their own, since
// this one has already built the tab.
class RoomBrowserTest : public test::StopsServices<> {
protected:
    // The services are reset before the peer exists, and the peer's world is made current before
    // the tab is built in it. The wait for the log line keeps a test from calling the browser
    // before its services are ready.
    void SetUp() override {
        online::ResetServices();
        peer = std::make_unique<OnlinePeer>();
        peer->world().MakeCurrent();
        GameObject* canvas = CreateCanvas(peer->world(), "Canvas");
        BuildRoomBrowserTab(peer->world(), canvas->transform());
        browser = peer->world().FindObjectOfType<MultiplayerManager>();
        ASSERT_TRUE(StepWorlds({peer->t.get()}, [] {
            return Log::Contains("Nimbus Services inicializado com sucesso!");
        }));
        peer->t->Step(5);  // the start-up leaves the rooms of earlier runs
    }

    // Reads the children afresh on each call, so the result follows a refresh or an added page.
    // Children without a ServerPanelManager are left out.
    std::vector<ServerPanelManager*> Panels() {
        std::vector<ServerPanelManager*> out;
        for (Transform* child : browser->ContentParent->children())
            if (auto* p = child->gameObject().GetComponent<ServerPanelManager>()) out.push_back(p);
        return out;
    }
    // Panels that have no lobby yet are passed over. Returns null when no room has the name, so
    // assert on the result before using it.
    ServerPanelManager* PanelNamed(const std::string& name) {
        for (ServerPanelManager* p : Panels())
            if (p->lobby && p->lobby->name == name) return p;
        return nullptr;
    }
    // Waits for the first panel only, so the rooms a test needs must be created before this call;
    // with none listed the wait runs out.
    void RefreshAndWait() {
        peer->world().MakeCurrent();
        browser->Refresh();
        StepWorlds({peer->t.get()}, [&] { return !Panels().empty(); });
        peer->t->Step(2);  // the panels' Start fills them
    }

    // Held by pointer because it may only be made after SetUp has reset the services. `browser`
    // belongs to this peer's world and is valid only as long as the peer is.
    std::unique_ptr<OnlinePeer> peer;
    MultiplayerManager* browser = nullptr;
};

TEST_F(RoomBrowserTest, HostHandsTheNameAndMaximumToTheOnlineWorldOrRefuses) {
    struct Case {
        const char* name;
        const char* amount;
        bool warned;
        bool loads;
        int storedMax;  // -1: not stored
    };
    const Case cases[] = {
        {"a", "5", true, false, -1},
        {"Sala dos 11", "5", true, false, -1},  // 11 characters
        {"Rodovia", "seis", false, false, -1},  // name stored, no maximum, nothing loaded
        {"Rodovia", " 6 ", false, true, 6},
        {"Ção", "3", false, true, 3},  // characters, not bytes
    };  // the loading cases last: the load stays pending until the next frame
    // The keys are removed before each case, so a value stored by the case before cannot satisfy
    // this one.
    for (const Case& c : cases) {
        peer->store().DeleteKey("Mode");
        peer->store().DeleteKey("LobbyName");
        peer->store().DeleteKey("LobbyMaxPlayers");
        browser->ServerName->SetText(c.name);
        browser->PlayerAmount->SetText(c.amount);
        browser->Host();
        EXPECT_EQ(browser->warning->activeSelf(), c.warned) << c.name;
        // The pair of checks reads as "loads means pending" and "not loads means not pending". For
        // "seis" the name and Mode are stored, LobbyMaxPlayers falls back to -1 and no load is
        // pending.
        EXPECT_TRUE(!c.loads || peer->world().IsSceneLoadPending()) << c.name;
        EXPECT_TRUE(c.loads || !peer->world().IsSceneLoadPending()) << c.name;
        EXPECT_EQ(peer->store().HasKey("Mode"), !c.warned) << c.name;
        EXPECT_EQ(peer->store().GetInt("LobbyMaxPlayers", -1), c.storedMax) << c.name;
        EXPECT_EQ(peer->store().GetString("LobbyName"), c.warned ? "" : c.name) << c.name;
    }
}

TEST_F(RoomBrowserTest, OtherBuildsAreRedAndCannotBeJoinedANewerOneRaisesTheNoticeOnce) {
    OtherPlayer other;
    std::string same = test::UniqueName("Mesma"), older = test::UniqueName("Velha"),
                newer = test::UniqueName("Nova"), none = test::UniqueName("Sem");
    // A null version leaves the VERSION entry out altogether, which is a different case from a
    // room of another build.
    auto make = [&](const std::string& name, const char* version) {
        services::client::CreateRoomOptions o;
        o.name = name;
        o.maxPlayers = 4;
        if (version) o.data["VERSION"] = {version};
        return test::Await(other.t, other.Do().CreateRoom(o));
    };
    make(none, nullptr);
    make(older, "0.0.1");
    make(newer, "999.0.0");
    // The room is kept because its id is compared with the stored "ID" after the join.
    services::client::Room sameRoom = make(same, Application::Version().c_str());

    RefreshAndWait();
    ASSERT_NE(PanelNamed(same), nullptr);
    ASSERT_NE(PanelNamed(newer), nullptr);
    Image* sameBg = PanelNamed(same)->gameObject().GetComponent<Image>();
    Image* newerBg = PanelNamed(newer)->gameObject().GetComponent<Image>();
    EXPECT_NE(sameBg->color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(newerBg->color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(PanelNamed(same)->Version->text, "v" + Application::Version());
    EXPECT_EQ(PanelNamed(same)->PlayerCount->GetComponent<Text>()->text, "1/4");
    EXPECT_TRUE(
        Log::Contains("sem \"VERSION\""));  // the room of another panel: name and count only

    peer->t->Step(2);
    EXPECT_TRUE(browser->DesatualizadoMessage->activeSelf());
    EXPECT_EQ(peer->store().GetInt("message", -1), 0) << "reset once shown";

    // The two refused joins go first: once the matching room is joined a load is pending, and a
    // refusal could no longer be told from it.
    PanelNamed(older)->Join();
    PanelNamed(newer)->Join();
    EXPECT_FALSE(peer->world().IsSceneLoadPending());
    PanelNamed(same)->Join();
    EXPECT_TRUE(peer->world().IsSceneLoadPending());
    EXPECT_EQ(peer->store().GetInt("Mode"), 1);
    EXPECT_EQ(peer->store().GetString("ID"), sameRoom.id);
}

TEST_F(RoomBrowserTest, ScrollingToTheBottomTwiceWithinTheWaitLoadsOnePage) {
    OtherPlayer first, second;  // the services cap the rooms one player hosts
    // Alternating the hosts gives each player six of the twelve rooms.
    for (int i = 0; i < 12; ++i) {
        OtherPlayer& other = i % 2 ? first : second;
        services::client::CreateRoomOptions o;
        o.name = test::UniqueName("Pagina");
        test::Await(other.t, other.Do().CreateRoom(o));
    }
    RefreshAndWait();
    size_t firstPage = Panels().size();
    ASSERT_EQ(firstPage, 10u);  // the services' default page
    browser->Continue(0.5f);    // not at the bottom
    EXPECT_FALSE(browser->refreshing);
    // The first call near the bottom starts the page load and sets `refreshing`; the second, and
    // the one a second later, arrive while it is set and must be ignored.
    browser->Continue(0.05f);
    browser->Continue(0.0f);
    EXPECT_TRUE(browser->refreshing);
    peer->t->StepSeconds(1.0f);
    browser->Continue(0.0f);
    ASSERT_TRUE(StepWorlds({peer->t.get()}, [&] { return !browser->refreshing; }));
    peer->t->Step(2);
    // `lobbies` holds the last page only: the panels are the first page and exactly one more.
    EXPECT_FALSE(browser->lobbies.empty());
    // If only these twelve rooms are listed, the first page has 10 and `lobbies` ends with 2, so
    // 12 panels are expected. A page appended twice would give more panels than this sum.
    EXPECT_EQ(Panels().size(), firstPage + browser->lobbies.size()) << "one page more, not two";
}

// Does without the other fixture's SetUp, because the player has to be in rooms before the tab
// starts up.
class RoomBrowserStartUp : public test::StopsServices<> {};

TEST_F(RoomBrowserStartUp, LeavesTheRoomsOfAnEarlierRunOneAfterTheOther) {
    online::ResetServices();
    OnlinePeer peer;
    peer.world().MakeCurrent();
    // An earlier run of this player, killed while in two rooms.
    test::Await(*peer.t, online::InitializeServices(peer.world()));
    test::Await(*peer.t, online::SignInAnonymously());
    for (const char* prefix : {"Antiga", "Outra"}) {
        services::client::CreateRoomOptions o;
        o.name = test::UniqueName(prefix);
        test::Await(*peer.t, online::Services().CreateRoom(o));
    }
    // Two rooms are needed: with one, a start-up that leaves just the first would pass too.
    ASSERT_EQ(test::Await(*peer.t, online::Services().GetJoinedRooms()).size(), 2u);
    // Cleared so that the log checks below see only what the tab's own start-up writes, not the
    // sign-in done above.
    Log::Clear();

    GameObject* canvas = CreateCanvas(peer.world(), "Canvas");
    BuildRoomBrowserTab(peer.world(), canvas->transform());
    ASSERT_TRUE(StepWorlds(
        {peer.t.get()}, [] { return Log::Contains("Nimbus Services inicializado com sucesso!"); }));
    EXPECT_FALSE(Log::Contains("Player autenticado: ")) << "signed in already: no second sign-in";
    // Each poll asks the services again, so this holds only once both rooms are gone from their
    // list, whatever the browser shows.
    bool left = StepWorlds({peer.t.get()}, [&] {
        return test::Await(*peer.t, online::Services().GetJoinedRooms()).empty();
    });
    EXPECT_TRUE(left);
}

}  // namespace
}  // namespace boleia

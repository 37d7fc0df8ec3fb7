// The join-by-name tab on the embedded services: its slider limits, joins by name that fail,
// a join whose host publishes the join code only by the third read, and a host's create.
#include <gtest/gtest.h>

#include "content/online/JoinByNameTab.h"
#include "online/AutoDisconnect.h"
#include "online/OnlinePanel.h"
#include "online_fixture.h"
#include "platform/core/log.h"
#include "platform/net/network_object.h"

namespace boleia {
namespace {

using test::OnlinePeer;
using test::OtherPlayer;
using test::StepWorlds;

// The fixture puts the join-by-name tab on a canvas in a peer whose "Online" scene is empty, so no
// NimbusRelay reacts when a test loads that scene. Tests drive the panel directly, step the peer's
// world until an outcome shows, and use an OtherPlayer for what the far side does. Any call on the
// other player changes the current world, so the peer's must be made current again before the
// panel is used.
class OnlinePanelTest : public test::StopsServices<> {
protected:
    void SetUp() override {
        online::ResetServices();
        // Both fields are static and outlive a peer. They are reset here and in TearDown so that a
        // room hosted by one test does not carry over to the next.
        AutoDisconnect::LobbyId.clear();
        AutoDisconnect::IsHost = false;
        peer = std::make_unique<OnlinePeer>(false);
        peer->world().MakeCurrent();
        GameObject* canvas = CreateCanvas(peer->world(), "Canvas");
        BuildJoinByNameTab(peer->world(), canvas->transform());
        panel = peer->world().FindObjectOfType<OnlinePanel>();
        // Start-up needs world steps to finish. A failed assertion here keeps the test body from
        // running with a panel that is not ready.
        ASSERT_TRUE(StepWorlds({peer->t.get()}, [&] { return panel->initialized; }));
        peer->t->Step();
    }
    void TearDown() override {
        // The peer goes first because its destructor still steps the world for 300 ms; the statics
        // are cleared after anything those steps might write.
        peer.reset();
        AutoDisconnect::LobbyId.clear();
        AutoDisconnect::IsHost = false;
    }
    bool Overlay() const { return panel->loadingPanel->activeSelf(); }
    const std::string& OverlayText() const { return panel->loadingText->text; }

    std::unique_ptr<OnlinePeer> peer;
    // Not owned: it is found in the peer's world and must not be used once that world is gone.
    OnlinePanel* panel = nullptr;
};

TEST_F(OnlinePanelTest, SliderStaysWithinTwoAndTwelveAndTheLabelFollows) {
    EXPECT_FALSE(Overlay());
    EXPECT_FALSE(panel->createPanel->activeSelf());
    // Values outside the range stop at its ends (1 gives 2, 40 gives 12) and 7.6 rounds to 8. The
    // last case brings the label back down from 8 to 2.
    const std::pair<float, const char*> cases[] = {{1, "2"}, {40, "12"}, {7.6f, "8"}, {2, "2"}};
    for (auto [set, shown] : cases) {
        panel->sliderMaxPlayers->SetValue(set);
        EXPECT_EQ(panel->txtMaxPlayers->text, shown) << set;
    }
}

TEST_F(OnlinePanelTest, JoinsByNameThatFailShowTheirTextThenHideTheOverlay) {
    OtherPlayer other;
    std::string full = test::UniqueName("Cheia");
    services::client::CreateRoomOptions o;
    o.name = full;
    o.maxPlayers = 1;  // the host alone fills it
    test::Await(other.t, other.Do().CreateRoom(o));
    struct Case {
        std::string typed;
        const char* shown;
        float seconds;
    };
    // The first name matches no room and is padded with blanks; the second is the full room made
    // above. The last value is how long, in seconds, the text should stay.
    const Case cases[] = {
        {"  " + test::UniqueName("Nenhuma") + " ", "Sala não encontrada!", 1.2f},
        {full, "Lobby lotado ou fechado!", 1.5f},
    };
    for (const Case& c : cases) {
        peer->world().MakeCurrent();
        panel->inputJoinName->SetText(c.typed);
        panel->JoinByName();
        ASSERT_TRUE(StepWorlds({peer->t.get()}, [&] { return OverlayText() == c.shown; }))
            << c.typed << ": " << OverlayText();
        EXPECT_TRUE(Overlay());
        // The overlay is checked on both sides of its end: for 1.2 s it must still show after 1.0
        // s and be gone after 1.4 s.
        peer->t->StepSeconds(c.seconds - 0.2f);
        EXPECT_TRUE(Overlay()) << c.shown << " stays for its time";
        peer->t->StepSeconds(0.4f);
        EXPECT_FALSE(Overlay()) << c.shown;
    }
    peer->world().MakeCurrent();
    panel->inputJoinName->SetText("   ");
    panel->JoinByName();
    EXPECT_FALSE(Overlay()) << "a blank name does nothing";
}

// Two objects play the host: the other player owns the room and the allocation, while hostPeer
// runs the network host on that allocation, since OtherPlayer has no network manager.
TEST_F(OnlinePanelTest, JoinerReadsThreeTimesWhenTheCodeComesByTheThirdReadThenConnects) {
    OtherPlayer other;
    OnlinePeer hostPeer(false);
    std::string name = test::UniqueName("Tres");
    services::client::CreateRoomOptions o;
    o.name = name;
    o.maxPlayers = 4;
    services::client::Room room = test::Await(other.t, other.Do().CreateRoom(o));

    peer->world().MakeCurrent();
    panel->inputJoinName->SetText(name);
    panel->JoinByName();
    // Waiting stops at the second read. The awaits that follow step only the other player's world,
    // so the joiner's world time stands still until the code is published.
    ASSERT_TRUE(StepWorlds({peer->t.get()}, [&] { return panel->joinCodeReads == 2; }));
    EXPECT_EQ(OverlayText(), "Aguardando JoinCode...");

    // The host publishes its code now, before the joiner's third read.
    services::client::Allocation allocation = test::Await(other.t, other.Do().CreateAllocation(3));
    std::string code = test::Await(other.t, other.Do().GetJoinCode(allocation.allocationIdHex));
    services::client::RoomDataUpdate update;
    update["joinCode"] = services::client::DataValue{code};
    test::Await(other.t, other.Do().UpdateRoomData(room.id, update));
    hostPeer.world().MakeCurrent();
    hostPeer.manager->Transport()->SetRelayServerData(net::MakeRelayServerData(allocation, "udp"));
    // The host has to be running before the joiner is stepped again, because its next read finds
    // the code and leads to a connection.
    ASSERT_TRUE(hostPeer.manager->StartHost());

    ASSERT_TRUE(StepWorlds({peer->t.get(), hostPeer.t.get()},
                           [&] { return peer->manager->IsConnectedClient(); }));
    EXPECT_EQ(panel->joinCodeReads, 3);
    EXPECT_EQ(OverlayText(), "Conectando...");
    EXPECT_FALSE(peer->manager->Transport()->RelayData().isSecure) << "this panel's relay is plain";
    ASSERT_TRUE(SessionKeeper::Instance);
    EXPECT_EQ(SessionKeeper::Instance->joinCode, name) << "the room name is the code passed on";
    EXPECT_EQ(SessionKeeper::Instance->maxPlayers, 4);
    // The two members are the room's creator and the joiner; hostPeer never joined the room
    // itself.
    services::client::Room seen = test::Await(other.t, other.Do().GetRoom(room.id));
    EXPECT_EQ(seen.members.size(), 2u) << "the joiner is a member of the room";
}

TEST_F(OnlinePanelTest, CreateHostsAHiddenRoomAndLoadsTheOnlineWorld) {
    panel->OpenCreate();
    EXPECT_TRUE(panel->createPanel->activeSelf());
    panel->inputRoomName->SetText("   ");
    // No world step runs between this call and the checks, so the blank name must be refused
    // within the call.
    panel->CreateLobbyRoom();
    EXPECT_TRUE(Log::Contains("Nome inválido!"));
    EXPECT_FALSE(Overlay());

    std::string name = test::UniqueName("Minha");
    panel->inputRoomName->SetText("  " + name + "  ");
    panel->sliderMaxPlayers->SetValue(5);
    panel->togglePrivate->SetIsOn(false);  // off: left out of the list
    panel->CreateLobbyRoom();
    ASSERT_TRUE(
        StepWorlds({peer->t.get()}, [&] { return SceneNameEquals(peer->scene(), "Online"); }));
    EXPECT_TRUE(peer->manager->IsHost());
    EXPECT_TRUE(AutoDisconnect::IsHost);
    ASSERT_FALSE(AutoDisconnect::LobbyId.empty());
    ASSERT_TRUE(SessionKeeper::Instance);
    EXPECT_EQ(SessionKeeper::Instance->joinCode, name);
    EXPECT_EQ(SessionKeeper::Instance->maxPlayers, 5);

    OtherPlayer other;
    // This player is not a member of the room, so the entries checked below must be readable from
    // outside it.
    services::client::Room room = test::Await(other.t, other.Do().GetRoom(AutoDisconnect::LobbyId));
    EXPECT_EQ(room.name, name);
    EXPECT_EQ(room.maxPlayers, 5);
    EXPECT_EQ(room.data["hidden"].value, "1");
    EXPECT_EQ(room.data["joinCode"].value.size(), 6u);
    // The room has a free place and a join code, so being hidden is what keeps it off the list.
    EXPECT_FALSE(OnlinePanel::IsListed(OnlineRoom(room)));
}

}  // namespace
}  // namespace boleia

// The room browser's world start against the embedded services: a host creates the room and
// its allocation, a client joins it through the relay (encrypted and plain), the host's
// departure brings the client to the menu; the 10 s background rule; failures stored under
// "error" on the way back to the menu.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include "online/AutoDisconnect.h"
#include "online/NimbusRelay.h"
#include "online_fixture.h"
#include "platform/core/application.h"
#include "platform/core/log.h"
#include "platform/input/window_events.h"
#include "platform/net/network_object.h"
#include "platform/render/window.h"
#include "support/child_process.h"

namespace boleia {
namespace {

using test::OnlinePeer;
using test::OtherPlayer;
using test::StepWorlds;

NimbusRelay* EnterOnlineWorld(OnlinePeer& peer, const std::string& connectionType = "dtls") {
    peer.world().MakeCurrent();
    peer.world().LoadSceneNow("Online");
    NimbusRelay* relay = peer.world().FindObjectOfType<NimbusRelay>();
    if (relay) relay->connectionType = connectionType;
    return relay;
}

bool LoadingShown(OnlinePeer& peer) {
    return peer.world().FindWithTag(names::kLoadingScreen) != nullptr;
}

class NimbusRelayFlow : public test::StopsServices<::testing::TestWithParam<const char*>> {
protected:
    void SetUp() override { online::ResetServices(); }
};

TEST_P(NimbusRelayFlow, ClientJoinsTheHostsRoomAndReachesTheMenuWhenTheHostLeaves) {
    OtherPlayer stranger;  // first: a new test world clears the log
    OnlinePeer host, client;
    std::string name = test::UniqueName("Br");
    host.store().SetInt("Mode", 0);
    host.store().SetString("LobbyName", name);
    host.store().SetInt("LobbyMaxPlayers", 4);
    NimbusRelay* hostRelay = EnterOnlineWorld(host, GetParam());
    ASSERT_NE(hostRelay, nullptr);
    ASSERT_TRUE(StepWorlds({host.t.get()}, [&] { return host.manager->IsHost(); }));
    EXPECT_FALSE(LoadingShown(host));
    ASSERT_TRUE(hostRelay->lobby);
    EXPECT_EQ(hostRelay->lobby->name, name);
    EXPECT_EQ(hostRelay->lobby->maxPlayers, 4);
    ASSERT_TRUE(SessionKeeper::Instance);
    EXPECT_EQ(SessionKeeper::Instance->maxPlayers, 4) << "the counter's maximum";
    EXPECT_TRUE(hostRelay->heartbeatRunning());
    EXPECT_TRUE(hostRelay->checkerRunning());

    // The join code is for members only; the version is public.
    services::client::Room seen =
        test::Await(stranger.t, stranger.Do().GetRoom(hostRelay->lobby->id));
    EXPECT_EQ(seen.data.count("START_KEY"), 0u);
    EXPECT_EQ(seen.data["VERSION"].value, Application::Version());

    client.store().SetInt("Mode", 1);
    client.store().SetString("ID", hostRelay->lobby->id);
    NimbusRelay* clientRelay = EnterOnlineWorld(client, GetParam());
    ASSERT_TRUE(StepWorlds({host.t.get(), client.t.get()},
                           [&] { return client.manager->IsConnectedClient(); }));
    EXPECT_FALSE(LoadingShown(client));
    EXPECT_TRUE(Log::Contains("Joined Relay Server?: True"));
    EXPECT_EQ(client.manager->Transport()->RelayData().isSecure, GetParam() == std::string("dtls"));
    EXPECT_EQ(clientRelay->mode, 1);

    host.world().MakeCurrent();
    host.manager->Shutdown();
    ASSERT_TRUE(StepWorlds({host.t.get(), client.t.get()},
                           [&] { return SceneNameEquals(client.scene(), "Menu"); }));
    EXPECT_EQ(client.store().GetString("error"), NimbusRelay::kHostClosed);
}

// The game's online world carries AutoDisconnect, which sends a player whose network layer runs
// neither as host nor as client to the menu: NimbusRelay holds it back while it starts.
TEST_F(NimbusRelayFlow, InTheGamesOnlineWorldTheWatchersWaitForTheLayerToStart) {
    OnlinePeer host(OnlinePeer::OnlineWorld::Game), client(OnlinePeer::OnlineWorld::Game);
    host.store().SetString("LobbyName", test::UniqueName("Jogo"));
    NimbusRelay* hostRelay = EnterOnlineWorld(host);
    ASSERT_TRUE(StepWorlds({host.t.get()}, [&] { return host.manager->IsHost(); }));
    client.store().SetInt("Mode", 1);
    client.store().SetString("ID", hostRelay->lobby->id);
    EnterOnlineWorld(client);
    ASSERT_TRUE(StepWorlds({host.t.get(), client.t.get()},
                           [&] { return client.manager->IsConnectedClient(); }));
    host.t->Step(10);
    client.t->Step(10);
    for (OnlinePeer* peer : {&host, &client}) {
        EXPECT_EQ(peer->scene(), "Online");
        auto* watcher = peer->world().FindObjectOfType<AutoDisconnect>();
        ASSERT_NE(watcher, nullptr);
        EXPECT_TRUE(watcher->enabled()) << "watching again once the layer runs";
        EXPECT_FALSE(watcher->forcingReturn);
    }
}

// Another panel's client is brought into the world by the host's scene load, and its connection
// drops before the world's first frame: it must not host a room of its own ("Mode" reads 0 by
// default), it goes to the menu.
TEST_F(NimbusRelayFlow, AClientDroppedWhileTheWorldLoadsHostsNothingAndGoesToTheMenu) {
    OnlinePeer peer(OnlinePeer::OnlineWorld::Game);
    peer.world().MakeCurrent();
    peer.manager->Transport()->SetConnectionData("127.0.0.1",
                                                 uint16_t(test::FreeLoopbackPort(SOCK_DGRAM)));
    ASSERT_TRUE(peer.manager->StartHost());
    peer.world().LoadSceneNow("Online");
    NimbusRelay* relay = peer.world().FindObjectOfType<NimbusRelay>();
    ASSERT_NE(relay, nullptr);
    peer.manager->Shutdown();  // dropped before the first frame in the world
    ASSERT_TRUE(StepWorlds(
        {peer.t.get()}, [&] { return peer.scene() == "Menu"; }, 10))
        << "still in " << peer.scene();
    EXPECT_FALSE(peer.manager && peer.manager->IsListening()) << "it started a host";
    EXPECT_FALSE(Log::Contains("[MP] Jogadores na sala: 1/5"));
}

INSTANTIATE_TEST_SUITE_P(Endpoints, NimbusRelayFlow, ::testing::Values("dtls", "udp"));

class NimbusRelayHost : public test::StopsServices<> {
protected:
    void SetUp() override { online::ResetServices(); }
};

TEST_F(NimbusRelayHost, TenSecondsInTheBackgroundDeleteTheRoomAndLeaveFiveDoNot) {
    OtherPlayer stranger;  // first: a new test world clears the log
    OnlinePeer host;       // no "Mode" stored: a host with the defaults
    NimbusRelay* relay = EnterOnlineWorld(host);
    ASSERT_TRUE(StepWorlds({host.t.get()}, [&] { return host.manager->IsHost(); }));
    EXPECT_EQ(relay->lobby->name, "Error.Name.null");
    EXPECT_EQ(relay->lobby->maxPlayers, 5);
    std::string roomId = relay->lobby->id;

    host.t->StepSeconds(10.5f);  // past the background check's first wait
    host.world().SendApplicationFocus(false);
    EXPECT_TRUE(relay->isInBackground);
    host.t->StepSeconds(5);
    EXPECT_EQ(host.scene(), "Online");
    EXPECT_FALSE(relay->heartbeatRunning()) << "the keep-alive ends for good in the background";
    EXPECT_NO_THROW(test::Await(stranger.t, stranger.Do().GetRoom(roomId)));

    host.t->StepSeconds(6);
    EXPECT_TRUE(Log::Contains("Waiting for 10 seconds;"));
    EXPECT_TRUE(SceneNameEquals(host.scene(), "Menu"));
    bool gone = StepWorlds({host.t.get(), &stranger.t}, [&] {
        try {
            test::Await(stranger.t, stranger.Do().GetRoom(roomId));
            return false;
        } catch (const services::ServicesException& e) {
            return e.code() == "lobby_not_found";
        }
    });
    EXPECT_TRUE(gone);
}

// The same rule from the device's side: the phone's home button arrives as SDL's background
// event, which pauses the app and takes its focus; coming back in time keeps the room, and a
// second stay of 10 s leaves it.
TEST_F(NimbusRelayHost, SdlBackgroundEventsPauseTakeTheFocusAndStartTheTenSecondRule) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string error;
    auto window = render::Window::Open({}, &error);
    if (!window) GTEST_SKIP() << "no window here: " << error;
    OtherPlayer stranger;
    OnlinePeer host;
    NimbusRelay* relay = EnterOnlineWorld(host);
    ASSERT_TRUE(StepWorlds({host.t.get()}, [&] { return host.manager->IsHost(); }));
    std::string roomId = relay->lobby->id;
    auto live = [&](float seconds) {
        for (float t = 0; t < seconds; t += 1.f / 60.f) {
            PumpWindowEvents(host.world(), *window);
            host.t->Step();
        }
    };
    auto send = [](Uint32 type) {
        SDL_Event e{};
        e.type = type;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    };
    live(10.5f);
    send(SDL_APP_WILLENTERBACKGROUND);
    live(0.1f);
    EXPECT_TRUE(relay->isInBackground);
    EXPECT_TRUE(Log::Contains("Focus: False"));
    live(4);
    send(SDL_APP_DIDENTERFOREGROUND);
    live(0.1f);
    EXPECT_FALSE(relay->isInBackground) << "back in the foreground, the focus came back";
    live(8);
    EXPECT_EQ(host.scene(), "Online") << "under 10 s away: the room stays";

    send(SDL_APP_WILLENTERBACKGROUND);
    live(21);
    EXPECT_TRUE(SceneNameEquals(host.scene(), "Menu"));
    bool gone = StepWorlds({host.t.get(), &stranger.t}, [&] {
        try {
            test::Await(stranger.t, stranger.Do().GetRoom(roomId));
            return false;
        } catch (const services::ServicesException& e) {
            return e.code() == "lobby_not_found";
        }
    });
    EXPECT_TRUE(gone);
    send(SDL_APP_DIDENTERFOREGROUND);
    PumpWindowEvents(host.world(), *window);
}

TEST_F(NimbusRelayHost, FailuresStoreTheirTextAndLoadTheMenu) {
    struct Case {
        const char* what;
        int mode;
        std::string lobbyName, lobbyId;
        const char* stored;
    };
    const Case cases[] = {
        {"a name the lobby refuses", 0, std::string(80, 'x'), "", NimbusRelay::kHostFailed},
        {"a room that does not exist", 1, "", "sala-que-nao-existe", NimbusRelay::kJoinFailed},
    };
    for (const Case& c : cases) {
        online::ResetServices();
        OnlinePeer peer;
        peer.store().SetInt("Mode", c.mode);
        if (!c.lobbyName.empty()) peer.store().SetString("LobbyName", c.lobbyName);
        if (!c.lobbyId.empty()) peer.store().SetString("ID", c.lobbyId);
        EnterOnlineWorld(peer);
        ASSERT_TRUE(StepWorlds({peer.t.get()}, [&] {
            return SceneNameEquals(peer.scene(), "Menu");
        })) << c.what;
        std::string error = peer.store().GetString("error");
        EXPECT_EQ(error.rfind(c.stored, 0), 0u) << c.what << ": " << error;
        EXPECT_GT(error.size(), std::string(c.stored).size()) << "the message follows the text";
    }
}

}  // namespace
}  // namespace boleia

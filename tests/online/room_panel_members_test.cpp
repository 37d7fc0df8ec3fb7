// Every member that the room browser, the join-by-name panel and the relay starters name is
// reachable by that name, on the tabs as the menu builds them and the online world's objects.
#include <gtest/gtest.h>

#include "content/online/JoinByNameTab.h"
#include "content/online/RelayWorldObjects.h"
#include "content/online/RoomBrowserTab.h"
#include "online/MultiplayerManager.h"
#include "online/NimbusServices.h"
#include "online/ServerPanelManager.h"
#include "support/member_table.h"
#include "support/test_world.h"

namespace boleia {
namespace {

using test::BehaviourMembers;

TEST(OnlineRoomPanelMembers, EveryNamedMemberIsReachable) {
    online::ResetServices();
    test::TestWorld t;
    World& world = t.world();
    world.RegisterScene("Menu", [](World& w) {
        GameObject* canvas = CreateCanvas(w, "Canvas");
        BuildJoinByNameTab(w, canvas->transform());
        BuildRoomBrowserTab(w, canvas->transform());
        AddRelayWorldObjects(w);
    });
    world.LoadSceneNow("Menu");
    const std::vector<BehaviourMembers> table = {
        {"OnlinePanel",
         {"createPanel", "inputRoomName", "sliderMaxPlayers", "txtMaxPlayers", "togglePrivate",
          "btnOpenCreate", "btnConfirmCreate", "btnCancelCreate", "inputJoinName", "btnJoinByName",
          "content", "roomItemTemplate", "refreshInterval", "timer", "loadingPanel", "loadingText",
          "initialized", "currentLobby"}},
        {"MultiplayerManager",
         {"ContentParent", "ServerPanelTemplate", "ServerName", "PlayerAmount", "warning",
          "DesatualizadoMessage", "lobbies", "queryOptions", "response", "refreshing", "roomScroll",
          "errorMessage"}},
        {"NimbusRelay",
         {"loadingScreen", "lobby", "lobbyAll", "mode", "isInBackground", "IsHost",
          "connectionType"}},
        {"RelayNetManager", {"connectionType"}},
        {"RelaySimpleUI", {"relay", "btnHost", "btnJoin", "inputJoinCode", "txtStatus", "txtCode"}},
    };
    EXPECT_EQ(test::UnreachableRefs(world, test::MemberRefs(table)), std::vector<std::string>{});

    // A room panel of the browser, as the list makes them.
    auto* browser = world.FindObjectOfType<MultiplayerManager>();
    GameObject* panel =
        world.Instantiate(browser->ServerPanelTemplate, browser->ContentParent.get());
    panel->GetComponent<ServerPanelManager>()->lobby = std::make_shared<OnlineRoom>();
    const std::vector<BehaviourMembers> panels = {
        {"ServerPanelManager",
         {"ServerName", "PlayerCount", "Version", "Indicator", "Indicators", "Indicators[0].min",
          "Indicators[0].max", "Indicators[0].img", "simulate", "PlayerModifier", "lobby",
          "lobby.name", "lobby.MemberCount", "lobby.maxPlayers"}},
    };
    EXPECT_EQ(test::UnreachableRefs(world, test::MemberRefs(panels)), std::vector<std::string>{});
    // Buttons bound to an operation with no field of their own are named after it.
    EXPECT_NE(panel->transform().Find("Join"), nullptr);
    EXPECT_NE(world.Find("Canvas/NavegadorDeSalas/CartaoSalas/Refresh"), nullptr);
    EXPECT_NE(world.Find("Canvas/NavegadorDeSalas/CartaoCriar/Host"), nullptr);
}

}  // namespace
}  // namespace boleia

// Every member that the online-room behaviours name is reachable by that name: the room panel
// in the real menu, and the watchers, heartbeat, counter and join-code panel in the real online
// world.
#include <gtest/gtest.h>

#include "content/scenes/Scenes.h"
#include "online/AutoDisconnect.h"
#include "online/LobbyHeartbeat.h"
#include "online/NimbusServices.h"
#include "support/member_table.h"
#include "support/test_world.h"

namespace boleia {
namespace {

using test::BehaviourMembers;

const std::vector<BehaviourMembers> kMenu = {
    {"MenuRelay",
     {"content",         "modeloSala",     "btnAtualizar",    "refreshCooldown", "refreshing",
      "inputNomeSala",   "toggleVisivel",  "btnCriar",        "maxPlayers",      "minPlayers",
      "maxPlayersLimit", "btnPlusPlayers", "btnMinusPlayers", "txtMaxPlayers",   "inputCodigo",
      "btnEntrarCodigo", "cenaOnline",     "loadingPanel",    "loadingText",     "GAME_VERSION"}},
    {"SessionKeeper", {"Instance", "joinCode", "maxPlayers"}},
    {"UniqueNetworkManager", {}},
    {"MenuManager[1]", {"menus", "menus[0]", "menus[1]", "menus[2]", "buttons[2]"}},
};

const std::vector<BehaviourMembers> kOnline = {
    {"LobbyHeartbeat", {"lobbyId", "timer"}},
    {"AutoDisconnect",
     {"menuSceneName", "LobbyId", "IsHost", "playerTruck", "registeredCallbacks", "forcingReturn",
      "checkTimer"}},
    {"HostExitDetector", {"menuScene", "returning"}},
    {"NetworkShutdownDebugger", {"firstMessage"}},
    {"OnlinePlayerCounter", {"counterText", "lastCount"}},
    {"RoomCodePanel", {"painel", "textoCodigo", "textoCopiado"}},
};

struct OnlineMembers : ::testing::Test {
    test::TestWorld t{0.02f};
    void SetUp() override { RegisterGameScenes(t.world()); }
    void TearDown() override { online::ResetServices(); }
};

TEST_F(OnlineMembers, TheMenuRoomPanelNamesItsMembers) {
    t.world().LoadSceneNow("Menu");
    t.Step(2);
    EXPECT_EQ(test::UnreachableRefs(t.world(), test::MemberRefs(kMenu)),
              std::vector<std::string>{});
    // The panel's buttons by the operation they call, its tabs by their place.
    for (const char* ref :
         {"MenuCanvas/PainelOnline/ClosePanel", "MenuCanvas/PainelOnline/Abas/#2",
          "MenuCanvas/PainelOnline/Paginas/Salas", "MenuCanvas/PainelOnline/Paginas/EntrarPorNome",
          "MenuCanvas/PainelOnline/Paginas/NavegadorDeSalas"})
        EXPECT_EQ(test::UnreachableRefs(t.world(), {ref}), std::vector<std::string>{});
}

TEST_F(OnlineMembers, TheOnlineWorldNamesItsMembers) {
    t.store().SetInt("Mode", -1);  // no room browser hand-off: the world's NimbusRelay stays idle
    t.world().LoadSceneNow("Online");
    t.Step(1);
    EXPECT_EQ(test::UnreachableRefs(t.world(), test::MemberRefs(kOnline)),
              std::vector<std::string>{});
    EXPECT_EQ(test::UnreachableRefs(t.world(), {"HudCanvas/MenuPausa/Cartao/GoToMenu",
                                                "HudCanvas/CodigoSala/painel/CopyJoinCode"}),
              std::vector<std::string>{});
}

}  // namespace
}  // namespace boleia

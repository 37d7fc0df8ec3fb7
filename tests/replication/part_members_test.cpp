// Every member that the replication behaviours name is reachable by that name: on the real
// online world (its city spawner, chat box and walker spawner), a game vehicle and a cargo
// trailer built from the game's templates, a proxy walker, and the spawners the world does not
// use by default.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "content/online/OnlineReplicationWorld.h"
#include "content/scenes/Scenes.h"
#include "content/vehicles/GameVehicles.h"
#include "online/NimbusServices.h"
#include "platform/vehicle/vehicle_settings.h"
#include "replication/BasicTrailerSync.h"
#include "replication/OnlineSpawners.h"
#include "support/member_table.h"
#include "support/test_world.h"

namespace boleia {
namespace {

using test::BehaviourMembers;

// Each row pairs a component type with the names looked up on it. A name may be a path such as
// "spawnOptions[0].nome", which resolves only if the list has an element, so the fixture must
// provide one. A member that is renamed in its class must be renamed here too.
const std::vector<BehaviourMembers>& Table() {
    static const std::vector<BehaviourMembers> table = {
        {"BasicTruckSync",
         {"isTrailer", "steerWheels",     "driveWheels",      "wheelRadius",   "steerAngleMax",
          "rb",        "wheelRotation",   "wheelY",           "syncedSteer",   "syncedSpeed",
          "syncedRpm", "syncedDirection", "syncedIndicators", "syncLow",       "syncHigh",
          "syncBrake", "syncReverse",     "engatado",         "engineRunning", "buzina"}},
        {"TrailerOwnershipColliders",
         {"enableScripts", "DisableScripts", "colls", "rbs", "caminhaoDoDono", "trailer", "rodas",
          "wheelRadius", "wheelRotation", "syncedSpeed", "syncedDirection", "eMeu", "Offline",
          "Engatado", "wheelWorldY", "luzes"}},
        {"BasicTrailerSync", {"wheels", "wheelRadius", "syncedSpeed", "wheelRotation", "lastPos"}},
        {"CargaSyncAuto", {"objetosCarga", "indiceAtivo", "ultimoCheck"}},
        {"PlayerIdentity", {"playerName", "GetPlayerName"}},
        {"PlayerNameUI", {"text"}},
        {"PlayerNetworkFollow", {"realPlayer", "animator", "visual", "eMeu", "animState", "ativo"}},
        {"ChatManager", {"chatInput", "chatDisplay", "scrollRect", "sendButton"}},
        {"TruckSpawnerNetworked",
         {"menuCanvas", "painelCidades", "txtStatus", "txtCode", "cidades", "cidades[0].nome",
          "cidades[0].spawn", "cidades[0].botao", "catalog", "readyNet"}},
        {"SimpleTruckSpawner",
         {"catalog", "spawnOptions", "spawnOptions[0].nome", "spawnOptions[0].position",
          "spawnOptions[0].rotation", "spawnOptions[0].botao", "joinCodeText", "_buttonsEnabled"}},
        {"PlayerSpawner", {"catalog", "spawners"}},
        {"Spawner", {"playerTemplate", "spawnedPlayers"}},
        {"CubeSpawner",
         {"truckTemplate", "spawnPoints", "randomSpawn", "_trucksByClient", "_subscribed"}},
        {"OnlineObjectManager",
         {"scriptsToEnable", "scriptsToDisable", "objectsToDisable", "rbCab"}},
    };
    return table;
}

struct OnlineWorldParts : ::testing::Test {
    test::TestWorld t{0.02f};

    void SetUp() override {
        // The vehicle settings are shared by the whole process, so they are reset before the
        // vehicles are built, or an earlier test could influence them.
        VehicleSettings::Reset();
        World& w = t.world();
        RegisterGameScenes(w);
        w.LoadSceneNow("Online");
        // Gives the scene's own objects time to start before more are added.
        t.Step(2);
        w.Instantiate(content::MakeGameVehicleTemplate("tractor_unit"), Vector3(0, 1, 0),
                      QuaternionIdentity());
        // Placed 20 m behind the tractor so that the two don't start inside each other.
        w.Instantiate(
            content::MakeGameTrailerTemplate("semi_trailer_2axle", content::TrailerBody::Bau),
            Vector3(0, 1, -20), QuaternionIdentity());
        w.Instantiate(MakeProxyWalkerTemplate());
        GameObject* extra = w.CreateObject("OutrosSpawners");
        auto* simple = extra->AddComponent<SimpleTruckSpawner>();
        // Without this entry the "spawnOptions[0]" paths in the table would have no element to
        // resolve to.
        simple->spawnOptions.push_back({"Praça", Vector3(1, 0, 1), Vector3(0),
                                        CreateButton(&extra->transform(), "Op", "Praça")});
        extra->AddComponent<PlayerSpawner>();
        extra->AddComponent<CubeSpawner>();
        extra->AddComponent<BasicTrailerSync>();
        // The added objects need to run as well: members that are filled in at start would not be
        // in place before this.
        t.Step(2);
    }
    // The world's room objects started services calls: they land, then the client goes.
    void TearDown() override {
        // Leaving the online scene comes first, so its room objects are gone and can't start more
        // calls while the running ones finish.
        t.world().LoadSceneNow("Boot");
        // The wait is measured in real time, since the answers don't depend on the world's clock.
        // The loop keeps stepping the world so that answers can be handled, and sleeps 2 ms per
        // turn to leave time for the work behind them. The services are reset only afterwards,
        // when nothing should still be using them.
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < until) {
            t.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        online::ResetServices();
    }
};

TEST_F(OnlineWorldParts, EveryNamedMemberIsReachableByItsName) {
    // Compares the whole list with an empty one instead of testing a flag, so a failure prints the
    // names that were not reached.
    EXPECT_EQ(test::UnreachableRefs(t.world(), test::MemberRefs(Table())),
              std::vector<std::string>{});
}

}  // namespace
}  // namespace boleia

// Every member that the traffic switch and the roadside props name is reachable by that name on
// the real offline world, and the map places the props and the spawner the switch drives.
#include <gtest/gtest.h>

#include "content/scenes/Scenes.h"
#include "platform/traffic/traffic.h"
#include "platform/vehicle/vehicle_settings.h"
#include "road/DerrubaPlaca.h"
#include "road/PlayerAreaCounter.h"
#include "road/TrafficManager.h"
#include "road/TrafficSign.h"
#include "support/member_table.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Checks that members can be reached by their written names and that the loaded offline map is
// wired for traffic. The table pairs behaviours with member names; the fixture loads the scene
// into a test world, one test resolves the table against that world and the other inspects the
// objects found there. The table is a function-local static, built on first use and returned by
// reference.
const std::vector<test::BehaviourMembers>& Table() {
    static const std::vector<test::BehaviourMembers> table = {
        {"TrafficManager",
         {"trafficSpawner", "trafficOnAmount", "toggleOn", "toggleOff", "trafficEnabled",
          "updatingToggles", "TRAFFIC_KEY"}},
        {"TrafficSpawner", {"vehicleCount", "models", "headlights"}},
        {"TrafficSign", {"rb", "triggerCollider", "hasFallen"}},
        {"DerrubaPlaca", {"forca", "caiu"}},
        {"PlayerAreaCounter", {"textUI", "playersInside", "GetCount"}},
    };
    return table;
}

struct OfflineWorld : ::testing::Test {
    test::TestWorld t{0.02f};
    // Shared vehicle settings are reset first so that an earlier test cannot leak into the scene.
    // Scenes have to be registered before one can be loaded by name, and the three steps run
    // before any test looks at the world.
    void SetUp() override {
        VehicleSettings::Reset();
        RegisterGameScenes(t.world());
        t.world().LoadSceneNow("OFFLINE");
        t.Step(3);
    }
};

TEST_F(OfflineWorld, EveryNamedTrafficMemberIsReachableByItsName) {
    // Comparing with an empty list makes a failure print the names that were not reached.
    EXPECT_EQ(test::UnreachableRefs(t.world(), test::MemberRefs(Table())),
              std::vector<std::string>{});
}

TEST_F(OfflineWorld, TheSwitchDrivesTheMapsSpawnerAndThePropsStandAlongTheRoads) {
    World& w = t.world();
    auto* manager = w.FindObjectOfType<TrafficManager>(true);
    auto* spawner = w.FindObjectOfType<TrafficSpawner>(true);
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(spawner, nullptr);
    EXPECT_EQ(manager->trafficSpawner.get(), spawner);
    EXPECT_EQ(spawner->vehicleCount, 10);  // on by default
    EXPECT_FALSE(spawner->models.empty());
    EXPECT_GE(w.FindObjectsOfType<TrafficSign>(true).size(), 4u);
    EXPECT_GE(w.FindObjectsOfType<DerrubaPlaca>(true).size(), 4u);
    EXPECT_GE(w.FindObjectsOfType<PlayerAreaCounter>(true).size(), 1u);
}

}  // namespace
}  // namespace boleia

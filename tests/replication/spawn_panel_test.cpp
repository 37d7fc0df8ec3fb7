// The offline place menu on the real map: a button per city, and the chosen city's start point
// puts the selected vehicle on a street, at rest on its wheels, heading along it.
#include "content/scenes/SpawnPanel.h"

#include <gtest/gtest.h>

#include "content/map/MapBuilder.h"
#include "platform/physics/wheel_collider.h"
#include "platform/roads/road_network.h"
#include "platform/vehicle/vehicle_controller.h"
#include "replication/SelectedVehicle.h"
#include "replication/TruckSpawner.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Builds the whole map world for each test, hangs the spawn panel on a fresh canvas and steps
// once, so the menu is live before a test touches it. The tests then work on the spawner's
// spawnPoints, where each entry ties a name, a start transform and a button together. One test
// measures the points against the road graph; the other presses a button and lets physics run to
// see where the vehicle settles.
class SpawnPanelTest : public ::testing::Test {
protected:
    test::TestWorld tw{0.02f};
    TruckSpawner* spawner = nullptr;
    void SetUp() override {
        content::BuildMapWorld(tw.world());
        GameObject* canvas = CreateCanvas(tw.world(), "Canvas");
        spawner = AddSpawnPanel(tw.world(), &canvas->transform());
        ASSERT_NE(spawner, nullptr);
        tw.Step();
    }
};

TEST_F(SpawnPanelTest, EveryCityHasAPlaceOnAStreetOfTheRoadGraph) {
    auto map = content::LoadDefaultMapData();
    ASSERT_TRUE(map);
    // The loop below would pass on an empty list, so the count is pinned first.
    ASSERT_EQ(spawner->spawnPoints.size(), map->cities.size());
    ASSERT_GE(spawner->spawnPoints.size(), 3u);
    const RoadGraph& graph = *RoadNetwork::FindIn(tw.world())->graph;
    for (const auto& p : spawner->spawnPoints) {
        SCOPED_TRACE(p.nome);
        ASSERT_TRUE(p.local);
        ASSERT_TRUE(p.botao);
        EXPECT_EQ(p.botao->gameObject().name, "Local_" + p.nome);
        // Within half a block of a street node, at its height.
        int n = graph.NearestNode(p.local->position());
        ASSERT_TRUE(graph.IsValidNode(n));
        Vector3 node = graph.node(n).position;
        EXPECT_LT(glm::distance(Vector2(node.x, node.z),
                                Vector2(p.local->position().x, p.local->position().z)),
                  25.f);
        EXPECT_NEAR(p.local->position().y, node.y, 1.0f);
    }
}

TEST_F(SpawnPanelTest, ThePlaceButtonPutsTheSelectedVehicleOnTheStreetAtRest) {
    for (int index : {0, 3, 4}) {  // tractor, bus, car
        SCOPED_TRACE(index);
        // The index must be stored before the press, since the press is what spawns the selected
        // vehicle.
        tw.store().SetInt(kSelectedIndexKey, index);
        // The press in the previous round closed the menu, so it is opened again for each vehicle.
        spawner->esse->SetActive(true);
        spawner->painelLocais->SetActive(true);
        const auto& place = spawner->spawnPoints[1];
        ASSERT_TRUE(place.botao->Press());
        GameObject* truck = spawner->spawned.get();
        ASSERT_NE(truck, nullptr);
        EXPECT_EQ(truck->tag, "Truck");
        EXPECT_FALSE(spawner->esse->activeSelf());
        tw.StepSeconds(3);
        Vector3 at = truck->transform().position();
        Vector3 start = place.local->position();
        EXPECT_LT(glm::distance(Vector2(at.x, at.z), Vector2(start.x, start.z)), 0.5f);
        // The vehicle may rest between 0.65 m below the start point and 0.05 m above it.
        EXPECT_NEAR(at.y, start.y - 0.3f, 0.35f);
        // The y of the up vector is the cosine of the tilt, so 0.99 allows about 8 degrees off
        // upright.
        EXPECT_GT(truck->transform().up().y, 0.99f);
        EXPECT_GT(truck->transform().forward().z, 0.99f);  // heading north along the street
        for (const VehicleWheel& w : truck->GetComponent<VehicleController>()->wheels)
            EXPECT_TRUE(w.wheelCollider->isGrounded());
        // Cleared away before the next round, which spawns at the same start point.
        tw.world().Destroy(truck);
        tw.Step();
    }
}

}  // namespace
}  // namespace boleia

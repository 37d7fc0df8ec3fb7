// SetMiniMap: routes along connected roads from the vehicle, replaced by the next AtivarRota,
// waiting for the vehicle when started before it spawned, and ended by EncerrarRotas.
#include "jobs/SetMiniMap.h"

#include <gtest/gtest.h>

#include "platform/roads/road_network.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Runs the GPS over a small street grid. AtivarRota and EncerrarRotas switch the route object on
// and off and set or clear its two ends, while the path itself is read only after the world has
// stepped. The vehicle is handed over in each test rather than in the fixture, because one test
// needs it to be missing at first.
class SetMiniMapTest : public ::testing::Test {
protected:
    SetMiniMapTest() {
        World& w = tw.world();
        // A street grid of 4 x 4 blocks of 100 m.
        graph = std::make_shared<RoadGraph>();
        RoadProfile street{1, 1, 3.5f, 0, 50};
        // Each pass adds one road along x and one along z, with a point every 100 m. Crossing
        // roads share coordinates at 25 places, which is where a route can turn.
        for (int i = 0; i <= 4; ++i) {
            std::vector<Vector3> ew, ns;
            for (int k = 0; k <= 4; ++k) {
                ew.push_back({k * 100.f, 0, i * 100.f});
                ns.push_back({i * 100.f, 0, k * 100.f});
            }
            graph->AddRoad("EW", ew, street);
            graph->AddRoad("NS", ns, street);
        }
        // The network and the fixture share one graph, so tests can look up the edges and nodes
        // that a route names.
        w.CreateObject("Map")->AddComponent<RoadNetwork>()->graph = graph;
        GameObject* rotaObject = w.CreateObject("RotaGPS");
        rota = rotaObject->AddComponent<MiniMapRoute>();
        // Starts hidden, so a visible route later can only be the work of AtivarRota.
        rotaObject->SetActive(false);
        gps = w.CreateObject("GPS")->AddComponent<SetMiniMap>();
        gps->Rota = rota;
        truck = &w.CreateObject("Truck")->transform();
        // Slightly off the corner at the origin, so the start has to be matched to the network.
        truck->SetPosition({2, 0, -3});
        depotA = &w.CreateObject("DepotA")->transform();
        depotA->SetPosition({400, 0, 400});
        depotB = &w.CreateObject("DepotB")->transform();
        depotB->SetPosition({0, 0, 300});
        tw.Step();
    }
    test::TestWorld tw;
    std::shared_ptr<RoadGraph> graph;
    MiniMapRoute* rota = nullptr;
    SetMiniMap* gps = nullptr;
    Transform *truck = nullptr, *depotA = nullptr, *depotB = nullptr;
};

TEST_F(SetMiniMapTest, RouteFollowsConnectedRoadsFromTheVehicle) {
    gps->truck = truck;
    gps->AtivarRota(true, depotA);
    tw.Step();
    EXPECT_TRUE(rota->gameObject().activeSelf());
    EXPECT_EQ(rota->start.get(), truck);
    EXPECT_EQ(rota->destination.get(), depotA);
    ASSERT_TRUE(rota->hasRoute());
    const RoadRoute& r = rota->route();
    // 400 m along each axis; a straight line would be about 566 m.
    EXPECT_NEAR(r.lengthM, 800, 1);  // Manhattan distance: along the streets
    // A route of n edges has n + 1 nodes, and each edge must begin where the one before it ended.
    for (size_t i = 0; i < r.edges.size(); ++i) {
        EXPECT_EQ(graph->edge(r.edges[i]).from, r.nodes[i]);
        EXPECT_EQ(graph->edge(r.edges[i]).to, r.nodes[i + 1]);
    }
    EXPECT_NE(rota->lineMesh(), nullptr);
}

TEST_F(SetMiniMapTest, TheNextRouteReplacesThePreviousOne) {
    gps->truck = truck;
    gps->AtivarRota(false, depotA);
    tw.Step();
    gps->AtivarRota(true, depotB);  // usaDireita changes nothing
    tw.Step();
    EXPECT_EQ(rota->destination.get(), depotB);
    EXPECT_EQ(rota->route().toNode, graph->NearestNode(depotB->position()));
    EXPECT_NEAR(rota->route().lengthM, 300, 1);
    EXPECT_EQ(tw.world().FindObjectsOfType<MiniMapRoute>().size(), 1u);  // one route shown
}

TEST_F(SetMiniMapTest, ARouteStartedBeforeTheVehicleWaitsForIt) {
    gps->AtivarRota(true, depotA);
    tw.Step();
    EXPECT_TRUE(rota->gameObject().activeSelf());
    EXPECT_FALSE(rota->start);
    EXPECT_FALSE(rota->hasRoute());
    EXPECT_EQ(rota->lineMesh(), nullptr);
    // AtivarRota isn't called again: the pending route must pick up the vehicle by itself.
    gps->truck = truck;  // the vehicle spawns
    tw.Step(2);
    EXPECT_EQ(rota->start.get(), truck);
    EXPECT_TRUE(rota->hasRoute());
}

TEST_F(SetMiniMapTest, EncerrarRotasClearsBothPointsAndHidesTheRoute) {
    gps->truck = truck;
    gps->AtivarRota(true, depotA);
    tw.Step();
    gps->EncerrarRotas();
    EXPECT_FALSE(rota->gameObject().activeSelf());
    EXPECT_FALSE(rota->start);
    EXPECT_FALSE(rota->destination);
    EXPECT_FALSE(rota->hasRoute());
    tw.Step(2);  // and it stays off: the vehicle is not re-attached to a finished route
    EXPECT_FALSE(rota->start);
}

TEST_F(SetMiniMapTest, WithoutARouteObjectNothingHappens) {
    // Only the reference is dropped. The object stays in the world, so its state can still be
    // checked through rota.
    gps->Rota.reset();
    gps->truck = truck;
    gps->AtivarRota(true, depotA);
    gps->EncerrarRotas();
    tw.Step();
    EXPECT_FALSE(rota->gameObject().activeSelf());
}

}  // namespace
}  // namespace boleia

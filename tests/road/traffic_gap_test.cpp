// Traffic behind the player's stopped truck: a tractor with its loaded trailer stands on a
// two-way road with the brakes on; the map's own traffic models come up behind it, stop at a
// gap and keep it for a minute without a single contact, and the truck is not pushed.
#include <gtest/gtest.h>

#include <algorithm>

#include "content/map/MapTraffic.h"
#include "content/vehicles/VehicleTemplates.h"
#include "core/GameNames.h"
#include "platform/physics/physics.h"
#include "platform/roads/road_network.h"
#include "platform/traffic/traffic.h"
#include "platform/vehicle/vehicle_trailer.h"
#include "support/test_world.h"

namespace boleia {
namespace {

TEST(TrafficBehindTheTruck, KeepsItsGapForSixtySecondsWithoutAContact) {
    test::TestWorld tw(0.02f);
    World& w = tw.world();
    GameObject* ground = w.CreateObject("Chao");
    auto* box = ground->AddComponent<BoxCollider>();
    box->size = Vector3(5000, 2, 800);
    box->center = Vector3(0, -1, 0);
    auto graph = std::make_shared<RoadGraph>();
    std::vector<Vector3> road;
    for (int i = -200; i <= 200; ++i) road.push_back({i * 10.f, 0, 0});
    graph->AddRoad("Estrada", road, RoadProfile{1, 1, 3.5f, 0, 80});
    w.CreateObject("Mapa")->AddComponent<RoadNetwork>()->graph = graph;

    // The truck on the eastbound lane (south of the centre line), trailer coupled, parked.
    auto tractor = content::FindVehicleDefinition("tractor_unit");
    auto semi = content::FindVehicleDefinition("semi_trailer_3axle");
    ASSERT_TRUE(tractor && semi);
    const Quaternion east = glm::angleAxis(glm::radians(90.f), Vector3(0, 1, 0));
    const float laneZ = -1.75f;
    GameObject* truckGo =
        w.Instantiate(content::MakeVehiclePrefab(*tractor), {0, 0.3f, laneZ}, east);
    truckGo->tag = std::string(names::kTruck);
    GameObject* trailerGo =
        w.Instantiate(content::MakeTrailerPrefab(*semi, 20000), {-8, 0.3f, laneZ}, east);
    auto* truck = truckGo->GetComponent<VehicleController>();
    ASSERT_TRUE(content::CoupleTrailer(*truck, *trailerGo->GetComponent<VehicleTrailer>()));
    truck->externalInputs = true;
    truck->handbrakeInput = 1;
    truck->brakeInput = 1;
    tw.StepSeconds(2);  // settle on the springs
    const Vector3 truckAt = truckGo->transform().position();
    // The trailer's rear, from its box (13.6 m long, centred on its root).
    const float rearX = trailerGo->transform().position().x - 6.8f;

    TrafficSpawner* spawner = content::AddMapTraffic(w);
    spawner->viewer = &truckGo->transform();
    spawner->spawnMinM = 120;
    spawner->spawnMaxM = 320;
    spawner->SetVehicleCount(8);

    // Behind the trailer, on its lane: the queue, nearest first.
    auto queue = [&] {
        std::vector<TrafficVehicle*> all, behind;
        spawner->ActiveVehicles(all);
        for (TrafficVehicle* v : all) {
            const Vector3 p = v->transform().position();
            if (p.z < 0 && p.x < rearX) behind.push_back(v);
        }
        std::sort(behind.begin(), behind.end(), [](TrafficVehicle* a, TrafficVehicle* b) {
            return a->transform().position().x > b->transform().position().x;
        });
        return behind;
    };
    auto standingBehind = [&] {
        auto q = queue();
        return !q.empty() && q.front()->speedKmh < 0.5f &&
               rearX - q.front()->transform().position().x < 30;
    };
    tw.StepUntil(standingBehind, 50 * 60);
    ASSERT_TRUE(standingBehind()) << "no traffic came up behind the truck";

    float closestGap = 1e9f, fastestKmh = 0;
    for (int i = 0; i < 50 * 60; ++i) {
        tw.Step();
        auto q = queue();
        if (q.empty()) continue;
        TrafficVehicle* first = q.front();
        const float gap = rearX - (first->transform().position().x + first->lengthM / 2);
        closestGap = std::min(closestGap, gap);
        if (gap < 20) fastestKmh = std::max(fastestKmh, first->speedKmh);
    }
    std::vector<TrafficVehicle*> all;
    spawner->ActiveVehicles(all);
    for (TrafficVehicle* v : all) {
        EXPECT_EQ(v->contacts, 0) << v->gameObject().name;
        EXPECT_FALSE(v->crashed) << v->gameObject().name;
    }
    EXPECT_GE(closestGap, 2.f);
    EXPECT_LE(closestGap, 12.f);  // it did come up close
    EXPECT_LT(fastestKmh, 1.f);   // and stood there
    EXPECT_LT(glm::distance(truckGo->transform().position(), truckAt), 0.2f) << "pushed";
    EXPECT_GE(queue().size(), 2u);  // a queue formed behind the first one
}

}  // namespace
}  // namespace boleia

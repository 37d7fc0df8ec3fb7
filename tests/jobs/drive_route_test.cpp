// The GPS route and the drive-route command on the game's map: a spawned tractor unit drives
// on real physics from a São Paulo depot to one in Santos, every wheel on road or city paving.
#include <gtest/gtest.h>

#include <string>

#include "content/map/MapBuilder.h"
#include "content/scenes/RoadServicePanels.h"
#include "content/vehicles/VehicleTemplates.h"
#include "core/GameNames.h"
#include "economy/DinheiroManager.h"
#include "jobs/SetMiniMap.h"
#include "platform/automation/drive_commands.h"
#include "platform/automation/script_driver.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle_settings.h"
#include "road/RoadChunkGeometry.h"
#include "support/test_world.h"

namespace boleia {
namespace {

Transform* Depot(World& w, const std::string& id) {
    GameObject* o = w.Find(std::string(content::kMapRootName) + "/Depots/" + id);
    return o ? &o->transform() : nullptr;
}

// Setting off along the route, or facing the other way (a turn in the street first).
class DriveRoute : public ::testing::TestWithParam<bool> {};

TEST_P(DriveRoute, TakesATruckFromSaoPauloToSantosOnTheRoad) {
    const bool facingAway = GetParam();
    test::TestWorld tw(0.02f);
    VehicleSettings::Reset();
    names::ApplyToEngine();
    RegisterDriveCommands();
    World& w = tw.world();
    content::BuildMapWorld(w);
    // The Imigrantes has a toll plaza on the way: its panel and a purse to pay it from.
    w.CreateObject("Dinheiro")->AddComponent<DinheiroManager>();
    AddRoadServicePanels(w, &CreateCanvas(w, "HudCanvas")->transform());
    Transform* from = Depot(w, "sao_paulo_2");
    Transform* to = Depot(w, "santos_1");
    ASSERT_TRUE(from && to);

    // Spawn on the street at the depot, facing the way the route sets off.
    std::vector<Vector3> path;
    std::string error;
    ASSERT_TRUE(PlanDrive(w, from->position(), to->position(), path, &error)) << error;
    ASSERT_GE(path.size(), 3u);
    Vector3 dir = (path[1] - path[0]) * (facingAway ? -1.f : 1.f);
    RaycastHit ground;
    ASSERT_TRUE(Physics::Raycast(path[0] + Vector3(0, 50, 0), {0, -1, 0}, ground, 200));
    auto def = content::FindVehicleDefinition("tractor_unit");
    ASSERT_TRUE(def);
    GameObject* truck =
        w.Instantiate(content::MakeVehiclePrefab(*def), ground.point + Vector3(0, 0.3f, 0),
                      glm::angleAxis(std::atan2(dir.x, dir.z), Vector3(0, 1, 0)));
    truck->tag = std::string(names::kTruck);
    auto* vehicle = truck->GetComponent<VehicleController>();

    // The GPS as the freight job sets it, then the driver follows it.
    GameObject* rotaObject = w.CreateObject("RotaGPS");
    auto* rota = rotaObject->AddComponent<MiniMapRoute>();
    auto* gps = w.CreateObject("GPS")->AddComponent<SetMiniMap>();
    gps->Rota = rota;
    gps->truck = &truck->transform();
    gps->AtivarRota(true, to);
    tw.Step();
    ASSERT_TRUE(rota->hasRoute());
    float routeKm = rota->route().LengthKm();
    EXPECT_GT(routeKm, 60);  // São Paulo - Santos is about 72 km
    EXPECT_LT(routeKm, 90);

    ScriptDriver driver;
    std::string output;
    driver.print = [&](const std::string& line) { output += line + "\n"; };
    ASSERT_TRUE(driver.LoadText("drive-route 400\n"));
    int offRoad = 0, wheelChecks = 0, frames = 0;
    float topKmh = 0, startRemaining = rota->RemainingLengthM();
    std::string where;
    for (; frames < 400 * 50; ++frames) {
        tw.Step();
        topKmh = std::max(topKmh, vehicle->speed);
        if (frames % 10 == 0)
            for (WheelCollider* wc : vehicle->AllWheelColliders()) {
                WheelHit hit;
                if (!wc->GetGroundHit(hit) || !hit.collider) continue;
                ++wheelChecks;
                auto* chunk = hit.collider->GetComponent<RoadChunkGeometry>();
                if (!chunk || chunk->kind == "terrain") {
                    ++offRoad;
                    if (where.empty())
                        where = std::to_string(hit.point.x) + "," + std::to_string(hit.point.z);
                }
            }
        if (!driver.Step(w)) break;
    }
    EXPECT_EQ(driver.failed(), 0) << output;
    EXPECT_EQ(driver.passed(), 1) << output;
    EXPECT_GT(wheelChecks, 1000);
    EXPECT_EQ(offRoad, 0) << "first wheel off the road at " << where;
    Vector3 p = truck->transform().position(), goal = to->position();
    EXPECT_LE(glm::distance(Vector2(p.x, p.z), Vector2(goal.x, goal.z)), 4.f);
    EXPECT_LE(topKmh, 80.5f);
    EXPECT_GT(topKmh, 60.f);
    // The route followed the truck all the way.
    EXPECT_LT(rota->RemainingLengthM(), startRemaining * 0.05f);
    EXPECT_LE(rota->queryCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(Start, DriveRoute, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "FacingAway" : "Along"; });

}  // namespace
}  // namespace boleia

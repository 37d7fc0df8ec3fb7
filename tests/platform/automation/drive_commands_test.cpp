// The driving commands on flat ground: drive-to follows the road's kerb lane round a corner,
// keeps to 80 km/h and stops within 4 m; stop brakes to a standstill; bad uses fail clearly.
#include "platform/automation/drive_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "content/vehicles/VehicleTemplates.h"
#include "platform/automation/script_driver.h"
#include "platform/minimap/minimap_route.h"
#include "platform/physics/physics.h"
#include "platform/roads/road_network.h"
#include "platform/vehicle/vehicle_settings.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Shortest distance from p to the line, measured in the ground plane so that the height of the
// truck's origin does not count. A line with fewer than two points has no segments and gives
// infinity, which would fail the lane check rather than pass it.
float DistanceToPolyline(const Vector3& p, const std::vector<Vector3>& line) {
    float best = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        Vector3 q = ClosestPointOnSegment(p, line[i], line[i + 1], nullptr);
        best = std::min(best, glm::distance(Vector2(p.x, p.z), Vector2(q.x, q.z)));
    }
    return best;
}

class DriveCommands : public ::testing::Test {
protected:
    DriveCommands() : tw(0.02f) {
        VehicleSettings::Reset();
        RegisterDriveCommands();
        World& w = tw.world();
        GameObject* ground = w.CreateObject("Ground");
        auto* box = ground->AddComponent<BoxCollider>();
        box->size = Vector3(3000, 2, 3000);
        box->center = Vector3(0, -1, 0);
        // 600 m east, a right-angle corner, 400 m north: a two-lane road each way.
        auto graph = std::make_shared<RoadGraph>();
        std::vector<Vector3> road;
        // 31 points, 20 m apart, from x = 0 to x = 600.
        for (int i = 0; i <= 30; ++i) road.push_back({i * 20.f, 0, 0});
        // Starts at 1 because the corner at (600, 0, 0) is already the last point of the eastward
        // leg, and a repeat would make a segment of zero length.
        for (int i = 1; i <= 20; ++i) road.push_back({600, 0, i * 20.f});
        graph->AddRoad("Road", road, RoadProfile{2, 2, 3.5f, 1, 80});
        w.CreateObject("Map")->AddComponent<RoadNetwork>()->graph = graph;
        target = w.CreateObject("Target");
        // 6 m east of the road's centre line and 10 m short of its northern end, so the truck has
        // to round the corner and stop before the road runs out.
        target->transform().SetPosition({606, 0, 390});

        RoadRoute r;
        graph->FindRoute(road.front(), road.back(), r);
        // The route's points serve twice: the truck starts on the first, facing the second, and
        // Run measures how far it strays from the line. The route must therefore have at least two
        // points.
        lane = r.points;
        auto def = content::FindVehicleDefinition("tractor_unit");
        EXPECT_TRUE(def.has_value());
        Vector3 dir = glm::normalize(lane[1] - lane[0]);
        // Heading 0 faces +Z, so x comes first in atan2. Due east, (1, 0, 0), gives 90 degrees.
        Quaternion heading = glm::angleAxis(std::atan2(dir.x, dir.z), Vector3(0, 1, 0));
        GameObject* truck =
            w.Instantiate(content::MakeVehiclePrefab(*def), lane[0] + Vector3(0, 0.2f, 0), heading);
        truck->tag = VehicleSettings::Get().playerVehicleTag;
        vehicle = truck->GetComponent<VehicleController>();
        driver.print = [this](const std::string& line) { output += line + "\n"; };
    }

    // Runs the script; returns the frames it took. Watches the speed and the lane on the way.
    int Run(const std::string& script, int maxFrames) {
        EXPECT_TRUE(driver.LoadText(script));
        int frames = 0;
        while (frames < maxFrames) {
            tw.Step();
            ++frames;
            // Sampled after each physics step and before the script may end the loop, so the last
            // frame counts too.
            topSpeedKmh = std::max(topSpeedKmh, vehicle->speed);
            worstLaneM =
                std::max(worstLaneM, DistanceToPolyline(vehicle->transform().position(), lane));
            if (!driver.Step(tw.world())) break;
        }
        return frames;
    }

    test::TestWorld tw;
    ScriptDriver driver;
    std::string output;
    GameObject* target = nullptr;
    VehicleController* vehicle = nullptr;
    std::vector<Vector3> lane;
    // Running maxima that Run never clears. They cover the whole test, so a second Run would add
    // to the first one's figures.
    float topSpeedKmh = 0, worstLaneM = 0;
};

TEST_F(DriveCommands, DriveToFollowsTheKerbLaneAndStopsAtTheTarget) {
    // At 0.02 s a step there are 50 frames to a second, so the loop allows the same 200 s as the
    // command.
    Run("drive-to Target 200\n", 200 * 50);
    EXPECT_EQ(driver.failed(), 0) << output;
    EXPECT_EQ(driver.passed(), 1) << output;
    Vector3 p = vehicle->transform().position();
    EXPECT_LE(glm::distance(Vector2(p.x, p.z), Vector2(606, 390)), 4.f);
    EXPECT_LT(vehicle->speed, 1.f);
    // Without a lower bound, a truck that crept all the way would also satisfy the speed limit
    // below.
    EXPECT_GT(topSpeedKmh, 60.f);  // it did cruise on the straight
    EXPECT_LE(topSpeedKmh, 80.5f);
    EXPECT_LT(worstLaneM, 3.f);             // never further than a lane's width from the kerb lane
    EXPECT_FALSE(vehicle->externalInputs);  // the player has the controls back
}

TEST_F(DriveCommands, StopBrakesToAStandstill) {
    // The test drives the truck itself here: it takes the controls and holds full throttle for 8
    // s, so that stop has some speed to work against.
    vehicle->externalInputs = true;
    vehicle->gasInput = vehicle->throttleInput = 1;
    tw.StepSeconds(8);
    // Guards the set-up: a truck that never got moving would pass the standstill check without any
    // braking.
    ASSERT_GT(vehicle->speed, 15.f);
    Run("stop\n", 60 * 50);
    EXPECT_EQ(driver.failed(), 0) << output;
    EXPECT_LT(vehicle->speed, 0.6f);
}

TEST_F(DriveCommands, BadUsesFailWithAReason) {
    // Each line fails for a different reason: an unknown target, no route, a number that does not
    // parse, and a limit of 3 s for a drive of nearly 1 km. The last takes about 150 frames, so
    // 400 leave room for all four.
    Run("drive-to Nowhere\ndrive-route\ndrive-to Target soon\ndrive-to Target 3\n", 400);
    EXPECT_EQ(driver.failed(), 4) << output;
    EXPECT_NE(output.find("Nowhere"), std::string::npos) << output;
    EXPECT_NE(output.find("no active GPS route"), std::string::npos) << output;
    EXPECT_NE(output.find("bad seconds 'soon'"), std::string::npos) << output;
    EXPECT_NE(output.find("not there in time"), std::string::npos) << output;
}

TEST_F(DriveCommands, DriveRouteGoesToTheActiveRoutesDestination) {
    auto* route = tw.world().CreateObject("Rota")->AddComponent<MiniMapRoute>();
    // The route runs from the truck to the target, so its destination is the place the first test
    // drives to by name, and the same 4 m tolerance applies.
    route->SetPoints(&vehicle->transform(), &target->transform());
    tw.Step();
    // Confirms that the lookup finds this route before the long drive, since drive-route fails at
    // once when no route is active.
    ASSERT_EQ(FindActiveGpsRoute(tw.world()), route);
    Run("drive-route 200\n", 200 * 50);
    EXPECT_EQ(driver.failed(), 0) << output;
    Vector3 p = vehicle->transform().position();
    EXPECT_LE(glm::distance(Vector2(p.x, p.z), Vector2(606, 390)), 4.f);
}

}  // namespace
}  // namespace boleia

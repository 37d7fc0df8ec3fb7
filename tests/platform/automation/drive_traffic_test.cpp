// The driving commands among traffic: the robot driver comes up behind a vehicle standing on
// its lane, stops at a gap without touching it, and once the time limit passes the command
// fails saying where the truck stands and what is in its way; when the way clears, it drives on.
#include <gtest/gtest.h>

#include "content/vehicles/VehicleTemplates.h"
#include "platform/automation/drive_commands.h"
#include "platform/automation/script_driver.h"
#include "platform/physics/physics.h"
#include "platform/roads/road_network.h"
#include "platform/vehicle/vehicle_settings.h"
#include "support/test_world.h"

namespace boleia {
namespace {

class DriveAmongTraffic : public ::testing::Test {
protected:
    DriveAmongTraffic() : tw(0.02f) {
        VehicleSettings::Reset();
        RegisterDriveCommands();
        World& w = tw.world();
        GameObject* ground = w.CreateObject("Ground");
        auto* box = ground->AddComponent<BoxCollider>();
        box->size = Vector3(3000, 2, 3000);
        box->center = Vector3(0, -1, 0);
        auto graph = std::make_shared<RoadGraph>();
        std::vector<Vector3> road;
        for (int i = 0; i <= 60; ++i) road.push_back({i * 10.f, 0, 0});
        graph->AddRoad("Road", road, RoadProfile{1, 1, 3.5f, 0, 80});
        w.CreateObject("Map")->AddComponent<RoadNetwork>()->graph = graph;
        w.CreateObject("Target")->transform().SetPosition({580, 0, -1.75f});
        auto def = content::FindVehicleDefinition("tractor_unit");
        EXPECT_TRUE(def.has_value());
        const Quaternion east = glm::angleAxis(glm::radians(90.f), Vector3(0, 1, 0));
        GameObject* truck =
            w.Instantiate(content::MakeVehiclePrefab(*def), {10, 0.2f, -1.75f}, east);
        truck->tag = VehicleSettings::Get().playerVehicleTag;
        vehicle = truck->GetComponent<VehicleController>();
        // A car standing on the truck's lane 200 m on (a kinematic body, as traffic is).
        car = w.CreateObject("CarroParado");
        car->transform().SetPosition({200, 0, -1.75f});
        auto* body = car->AddComponent<Rigidbody>();
        body->isKinematic = true;
        auto* carBox = car->AddComponent<BoxCollider>();
        carBox->size = {1.8f, 1.5f, 4.4f};
        carBox->center = {0, 0.8f, 0};
        carBox->transform().SetRotation(east);
        driver.print = [this](const std::string& line) { output += line + "\n"; };
    }

    int Run(const std::string& script, int maxFrames) {
        EXPECT_TRUE(driver.LoadText(script));
        int frames = 0;
        while (frames < maxFrames) {
            tw.Step();
            ++frames;
            const float front = vehicle->transform().position().x;
            closest = std::min(closest, 200 - 2.2f - front);
            if (!driver.Step(tw.world())) break;
        }
        return frames;
    }

    test::TestWorld tw;
    ScriptDriver driver;
    std::string output;
    VehicleController* vehicle = nullptr;
    GameObject* car = nullptr;
    float closest = 1e9f;  // least distance from the truck's origin to the car's rear
};

TEST_F(DriveAmongTraffic, StopsBehindAStandingCarAndFailsSayingWhatIsInTheWay) {
    Run("drive-to Target 40\n", 50 * 50);
    EXPECT_EQ(driver.failed(), 1) << output;
    EXPECT_NE(output.find("blocked at ("), std::string::npos) << output;
    EXPECT_NE(output.find("by CarroParado"), std::string::npos) << output;
    EXPECT_LT(vehicle->speed, 1.f);
    // Stopped behind it: the truck's origin is about half a truck (3-4 m) behind its bumper.
    const float x = vehicle->transform().position().x;
    EXPECT_GT(x, 150.f) << "stopped far too early";
    EXPECT_LT(x, 200 - 2.2f - 5.f) << "too close";
    EXPECT_GT(closest, 5.f);
    EXPECT_LT(glm::distance(car->transform().position(), Vector3(200, 0, -1.75f)), 0.01f);
}

TEST_F(DriveAmongTraffic, DrivesOnOnceTheWayIsClear) {
    ASSERT_TRUE(driver.LoadText("drive-to Target 120\n"));
    bool removed = false;
    for (int i = 0; i < 50 * 120; ++i) {
        tw.Step();
        if (!removed && tw.world().time().time > 30) {
            ASSERT_LT(vehicle->speed, 1.f);  // waiting behind it
            tw.world().Destroy(car);
            removed = true;
        }
        if (!driver.Step(tw.world())) break;
    }
    EXPECT_EQ(driver.failed(), 0) << output;
    EXPECT_EQ(driver.passed(), 1) << output;
    EXPECT_GT(vehicle->transform().position().x, 560.f);
}

}  // namespace
}  // namespace boleia

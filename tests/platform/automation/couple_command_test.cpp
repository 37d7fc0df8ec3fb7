// `couple` on flat open ground with real physics: from beside, behind, ahead of or lined up in
// front of a standing trailer, the truck ends coupled and stopped; bad uses fail clearly.
#include "platform/automation/couple_command.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "content/vehicles/VehicleTemplates.h"
#include "platform/automation/drive_commands.h"
#include "platform/automation/script_driver.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle_settings.h"
#include "support/test_world.h"

namespace boleia {
namespace {

struct Pose {
    const char* name;
    // The height is left at 0 here, and PlaceTruck adds the drop onto the wheels.
    Vector3 at;        // truck position, the trailer's kingpin near the origin facing +Z
    float headingDeg;  // about Y, 0 = +Z
};

class CoupleCommand : public ::testing::TestWithParam<Pose> {
protected:
    // Steps of 0.02 s, the same value Run divides by to turn seconds into frames. Change both
    // together.
    CoupleCommand() : tw(0.02f) {
        // The settings are shared through VehicleSettings::Get(), so they are reset before each
        // test to keep one test's changes out of the next.
        VehicleSettings::Reset();
        RegisterDriveCommands();
        World& w = tw.world();
        GameObject* ground = w.CreateObject("Ground");
        auto* box = ground->AddComponent<BoxCollider>();
        // The box is 2 m high and centred at y = -1, which puts its top face at y = 0, the level
        // the poses are given for.
        box->size = Vector3(1000, 2, 1000);
        box->center = Vector3(0, -1, 0);
        driver.print = [this](const std::string& line) { output += line + "\n"; };
    }

    VehicleTrailer* PlaceTrailer(Vector3 at, float headingDeg = 0) {
        auto def = content::FindVehicleDefinition("semi_trailer_2axle");
        EXPECT_TRUE(def.has_value());
        GameObject* o =
            tw.world().Instantiate(content::MakeTrailerPrefab(*def, 10000), at,
                                   glm::angleAxis(glm::radians(headingDeg), Vector3(0, 1, 0)));
        // The tag is part of what makes a trailer eligible: the search for a free trailer passes
        // over one with another tag.
        o->tag = "Trailer";
        return o->GetComponent<VehicleTrailer>();
    }

    VehicleController* PlaceTruck(Vector3 at, float headingDeg) {
        auto def = content::FindVehicleDefinition("tractor_unit");
        EXPECT_TRUE(def.has_value());
        // Spawned 0.2 m above the given point so that the wheels start clear of the ground and the
        // truck drops onto them.
        GameObject* o =
            tw.world().Instantiate(content::MakeVehiclePrefab(*def), at + Vector3(0, 0.2f, 0),
                                   glm::angleAxis(glm::radians(headingDeg), Vector3(0, 1, 0)));
        o->tag = VehicleSettings::Get().playerVehicleTag;
        return o->GetComponent<VehicleController>();
    }

    // Steps the world, then the script, until the script ends or the time is up. Reaching the
    // limit is not reported here, so callers must check the outcome. For 160 s the limit is 8000
    // frames.
    void Run(const std::string& script, float maxSeconds) {
        ASSERT_TRUE(driver.LoadText(script));
        for (int i = 0, n = int(maxSeconds / 0.02f); i < n; ++i) {
            tw.Step();
            if (!driver.Step(tw.world())) break;
        }
    }

    test::TestWorld tw;
    ScriptDriver driver;
    std::string output;
};

TEST_P(CoupleCommand, EndsCoupledAndStopped) {
    const Pose& pose = GetParam();
    // The trailer's root stands 5 m behind its kingpin.
    VehicleTrailer* trailer = PlaceTrailer(Vector3(0, 0.2f, -5));
    VehicleController* truck = PlaceTruck(pose.at, pose.headingDeg);
    tw.StepSeconds(1);  // both settle on their wheels and legs
    // The loop is given 10 s more than the command, so a failed attempt ends with the command's
    // own message in output instead of being cut off silently.
    Run("couple 150\n", 160);
    EXPECT_EQ(driver.failed(), 0) << output;
    EXPECT_TRUE(trailer->attached) << output;
    // Both ends of the coupling are checked: the trailer must point at this very truck, and the
    // truck must know it has a trailer.
    EXPECT_EQ(trailer->carController.get(), truck);
    EXPECT_TRUE(truck->trailerCoupled);
    EXPECT_LT(truck->speed, 0.6f);
    EXPECT_FALSE(truck->externalInputs);  // the player has the controls back
}

// Heading 0 faces +Z, the same way as the trailer. LinedUpAhead therefore has the trailer straight
// behind it, AheadFacingIt has to turn round, and BehindIt must first get past the trailer. The
// last argument turns the pose's name into the test's name, so GoogleTest needs it to be free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Starts, CoupleCommand,
                         ::testing::Values(Pose{"LinedUpAhead", {0, 0, 20}, 0},
                                           Pose{"AheadFacingIt", {2, 0, 30}, 180},
                                           Pose{"Beside", {14, 0, -4}, 0},
                                           Pose{"BehindIt", {-6, 0, -40}, 20},
                                           Pose{"FarOffAngled", {-40, 0, 35}, 120}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CoupleCommandTrailers, TakesTheNearestFreeTrailer) {
    test::TestWorld tw(0.02f);
    auto def = content::FindVehicleDefinition("semi_trailer_2axle");
    ASSERT_TRUE(def.has_value());
    auto place = [&](Vector3 at) {
        GameObject* o =
            tw.world().Instantiate(content::MakeTrailerPrefab(*def, 0), at, QuaternionIdentity());
        o->tag = "Trailer";
        return o->GetComponent<VehicleTrailer>();
    };
    VehicleTrailer* near = place({0, 0, 0});
    VehicleTrailer* far = place({30, 0, 0});
    // From (5, 0, 5) the trailers' origins are about 7.1 m and 25.5 m away. The world is never
    // stepped in this test, so they stay exactly where they were placed.
    EXPECT_EQ(FindNearestFreeTrailer(tw.world(), {5, 0, 5}), near);
    near->attached = true;  // taken already
    EXPECT_EQ(FindNearestFreeTrailer(tw.world(), {5, 0, 5}), far);
    // With the near trailer taken and this one no longer tagged as a trailer, no candidate is left
    // and the search returns null.
    far->gameObject().tag = "Ghost";
    EXPECT_EQ(FindNearestFreeTrailer(tw.world(), {5, 0, 5}), nullptr);
}

TEST_F(CoupleCommand, FailsWithWhatItSaw) {
    PlaceTruck({0, 0, 20}, 0);
    // There is no trailer in this world. The second command is still reported for its bad number,
    // which shows that a failure does not end the script.
    Run("couple\ncouple soon\n", 2);
    EXPECT_EQ(driver.failed(), 2) << output;
    EXPECT_NE(output.find("no trailer"), std::string::npos) << output;
    EXPECT_NE(output.find("bad seconds 'soon'"), std::string::npos) << output;
}

TEST_F(CoupleCommand, GivesUpAfterItsSecondsSayingHowFarTheTrailerWas) {
    PlaceTrailer(Vector3(0, 0.2f, -5));
    PlaceTruck({-30, 0, 30}, 90);
    // The truck starts some 30 m to the side and facing across, too far to couple in 3 s. The loop
    // allows 10 s, so it is the command that gives up first.
    Run("couple 3\n", 10);
    EXPECT_EQ(driver.failed(), 1) << output;
    // The distance printed before this text depends on how far the truck got, so just the fixed
    // part is matched.
    EXPECT_NE(output.find("m away did not couple in 3 s"), std::string::npos) << output;
}

}  // namespace
}  // namespace boleia

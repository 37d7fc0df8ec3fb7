// Driving figures of the vehicle templates: acceleration, top speed, braking, turning, reverse.
#include <gtest/gtest.h>

#include <vector>

#include "platform/vehicle/vehicle_scene.h"

namespace boleia::testing {
namespace {

// Drives the vehicle templates through simulated key presses and checks their motion against
// plausible ranges. Each test builds its own DrivingScene, spawns a vehicle, hitches a trailer
// where it needs one, and usually runs a short while so the suspension settles before any key goes
// down. A key stays held until it is released, and the scene then runs for a fixed time, until a
// condition holds, or frame by frame when a test needs the extremes along the way. The vehicle
// settings are shared beyond a single scene, so the test that changes them has to reset them.
float Distance(const Vector3& a, const Vector3& b) {
    return glm::length(a - b);
}

TEST(Driving, LoadedTractorReaches80WithinFortySecondsShiftingUp) {
    DrivingScene s;
    VehicleController* truck = s.Spawn("tractor_unit");
    ASSERT_NE(truck, nullptr);
    VehicleTrailer* trailer = s.Hitch(*truck, "semi_trailer_3axle", 25000);
    ASSERT_NE(trailer, nullptr);
    s.Run(1);
    s.Key("W", true);
    int highestGear = truck->currentGear;
    // The condition also records the highest gear on the way, since the gear at the final moment
    // alone need not be the highest one reached.
    float t = s.RunUntil(60, [&] {
        highestGear = std::max(highestGear, truck->currentGear);
        return truck->speed >= 80;
    });
    // The lower bound matters as well: a loaded tractor that gets to 80 in under 20 s is too
    // strong to be believable.
    EXPECT_GE(t, 20.f);
    EXPECT_LE(t, 40.f);
    EXPECT_GE(highestGear, 8) << "the automatic gearbox should have shifted up";
    EXPECT_TRUE(truck->trailerCoupled);
    EXPECT_LT(trailer->joint->AnchorError(), 0.1f);
}

// A null trailer means the vehicle drives alone, and cargoKg is then not used. Both speed limits
// are inclusive.
struct TopSpeedCase {
    const char* vehicle;
    const char* trailer;
    float cargoKg;
    float minKmh, maxKmh;
};

class TopSpeed : public ::testing::TestWithParam<TopSpeedCase> {};

TEST_P(TopSpeed, LevelsOffNearItsGovernor) {
    const TopSpeedCase& c = GetParam();
    DrivingScene s;
    VehicleController* v = s.Spawn(c.vehicle);
    ASSERT_NE(v, nullptr);
    if (c.trailer) {
        ASSERT_NE(s.Hitch(*v, c.trailer, c.cargoKg), nullptr);
    }
    s.Run(1);
    s.Key("W", true);
    s.Run(90);
    // The last ten seconds at cruising speed: every wheel on the ground with a steady load,
    // the body level and the trailer tight on its kingpin.
    std::vector<WheelCollider*> wheels = v->AllWheelColliders();
    // The trailer keeps its wheels in its own list, so they are added here to be held to the same
    // load checks as the vehicle's.
    if (VehicleTrailer* t = v->attachedTrailer.get())
        for (TrailerWheel& w : t->wheels) wheels.push_back(w.wheelCollider.get());
    std::vector<float> lowest(wheels.size(), 1e9f), highest(wheels.size(), 0);
    float worstJoint = 0;
    for (int i = 0; i < 500; ++i) {
        s.world.Frame(DrivingScene::kFrame);
        for (size_t k = 0; k < wheels.size(); ++k) {
            WheelHit hit;
            // A wheel without ground contact counts as zero load, so a single airborne frame
            // brings its lowest value to 0 and fails the check below.
            float load = wheels[k]->GetGroundHit(hit) ? hit.force : 0;
            lowest[k] = std::min(lowest[k], load);
            highest[k] = std::max(highest[k], load);
        }
        if (VehicleTrailer* t = v->attachedTrailer.get())
            worstJoint = std::max(worstJoint, t->joint->AnchorError());
    }
    EXPECT_GE(v->speed, c.minKmh);
    EXPECT_LE(v->speed, c.maxKmh);
    EXPECT_TRUE(Finite(v->transform().position()));
    EXPECT_GT(v->transform().up().y, 0.99f);
    for (size_t k = 0; k < wheels.size(); ++k) {
        EXPECT_GT(lowest[k], 0) << "wheel " << k << " left the ground";
        // The load may vary by less than a fifth of its peak: a wheel that peaks at 30000 must
        // stay above 24000 throughout.
        EXPECT_LT(highest[k] - lowest[k], 0.2f * highest[k]) << "wheel " << k << " bounces";
    }
    if (c.trailer) {
        EXPECT_TRUE(v->trailerCoupled);
        EXPECT_LT(worstJoint, 0.1f);
    }
}

INSTANTIATE_TEST_SUITE_P(Vehicles, TopSpeed,
                         ::testing::Values(TopSpeedCase{"tractor_unit", "semi_trailer_3axle", 25000,
                                                        100, 114},
                                           TopSpeedCase{"car", nullptr, 0, 150, 166}));

TEST(Driving, LoadedTractorStopsFrom80InWellUnder100Metres) {
    DrivingScene s;
    VehicleController* truck = s.Spawn("tractor_unit");
    VehicleTrailer* trailer = s.Hitch(*truck, "semi_trailer_3axle", 25000);
    s.Run(1);
    // Rolling at 80 km/h, then full braking.
    Vector3 v = truck->transform().forward() * (80 / 3.6f);
    // Both bodies get the same 22.2 m/s; with only the truck moving, the joint would have to drag
    // the trailer up to speed with a jolt.
    truck->rigidbody()->SetVelocity(v);
    trailer->GetComponent<Rigidbody>()->SetVelocity(v);
    s.Run(0.1f);
    Vector3 start = truck->transform().position();
    s.Key("S", true);
    float t = s.RunUntil(20, [&] { return truck->speed < 0.5f; });
    EXPECT_LT(t, 20.f);
    // Stopping from 22.2 m/s within 80 m takes a mean deceleration of about 22.2² / (2 * 80) = 3.1
    // m/s².
    EXPECT_LT(Distance(truck->transform().position(), start), 80.f);
    EXPECT_LT(trailer->joint->AnchorError(), 0.1f);
}

TEST(Driving, FullLockTurnCircleIsPlausible) {
    DrivingScene s;
    VehicleController* car = s.Spawn("car");
    s.Run(1);
    s.Key("W", true);
    s.RunUntil(10, [&] { return car->speed > 15; });
    s.Key("W", false);
    s.Key("D", true);
    s.Run(2);
    // Over one turn, the widest spread of positions is the circle's diameter.
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    for (int i = 0; i < 600; ++i) {
        s.world.Frame(DrivingScene::kFrame);
        Vector3 p = car->transform().position();
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
        // The accelerator is pressed below 12 and let go above it, which holds a slow, nearly
        // steady speed while the car circles.
        s.Key("W", car->speed < 12);
    }
    float diameter = std::max(maxX - minX, maxZ - minZ);
    EXPECT_GT(diameter, 7.f);
    EXPECT_LT(diameter, 16.f);
}

TEST(Driving, HoldingBrakeAtRestReversesWithAutomaticGearbox) {
    DrivingScene s;
    VehicleController* truck = s.Spawn("box_truck");
    s.Run(1);
    Vector3 start = truck->transform().position();
    s.Key("S", true);
    s.Run(5);
    EXPECT_EQ(truck->direction, -1);
    EXPECT_EQ(truck->currentGear, -1);
    Vector3 moved = truck->transform().position() - start;
    // The movement is projected on the truck's own forward axis, so a value below -1 means more
    // than a metre backwards whatever its heading.
    EXPECT_LT(glm::dot(moved, truck->transform().forward()), -1.f);
    EXPECT_FLOAT_EQ(truck->brakeInput, 0.f) << "in reverse the brake key is the accelerator";
    s.Key("S", false);
    s.Key("W", true);
    s.Run(3);
    EXPECT_EQ(truck->direction, 1);
}

TEST(Driving, EngineStopsAtEmptyTankAndRefusesToStart) {
    DrivingScene s;
    VehicleController* car = s.Spawn("car");
    car->fuelTank = 0.01f;
    s.Run(0.5f);
    s.Key("W", true);
    s.RunUntil(60, [&] { return !car->engineRunning; });
    EXPECT_FALSE(car->engineRunning);
    // The comparison is exact: the last bit of fuel burnt must leave the tank at zero, not
    // slightly below it.
    EXPECT_EQ(car->fuelTank, 0.f);
    car->StartEngine();
    EXPECT_FALSE(car->engineRunning);
    car->fuelTank = 20;
    car->StartEngine();
    EXPECT_TRUE(car->engineRunning);
}

TEST(Driving, TrailerFollowsThroughFullLockTurnWithoutNaN) {
    DrivingScene s;
    VehicleController* truck = s.Spawn("tractor_unit");
    VehicleTrailer* trailer = s.Hitch(*truck, "semi_trailer_3axle", 25000);
    s.Run(1);
    s.Key("W", true);
    s.RunUntil(30, [&] { return truck->speed > 25; });
    s.Key("W", false);
    s.Key("D", true);
    float worst = 0;
    for (int i = 0; i < 750; ++i) {
        s.world.Frame(DrivingScene::kFrame);
        s.Key("W", truck->speed < 20);
        worst = std::max(worst, trailer->joint->AnchorError());
        // These checks are needed beside the joint error: std::max(worst, NaN) returns worst, so a
        // NaN there would go unnoticed. ASSERT ends the test at the first bad frame.
        ASSERT_TRUE(Finite(trailer->transform().position()));
        ASSERT_TRUE(Finite(truck->rigidbody()->velocity()));
    }
    EXPECT_LT(worst, 0.15f);
    EXPECT_GT(trailer->transform().up().y, 0.8f) << "the trailer stays on its wheels";
}

// The spring's preload carries the sprung mass, so at rest each wheel sits at its target.
TEST(Driving, WheelsRestAtTheirTargetPositionWhateverTheSpring) {
    for (float spring : {20000.f, 40000.f, 120000.f}) {
        DrivingScene s;
        VehicleController* car = s.Spawn("car");
        for (WheelCollider* w : car->AllWheelColliders()) {
            w->suspensionSpring.spring = spring;
            w->suspensionSpring.targetPosition = 0.3f;
        }
        s.Run(4);
        float mass = 0;
        for (WheelCollider* w : car->AllWheelColliders()) {
            // Without a matching preload, a spring six times as stiff would be compressed far less
            // under the same car. Here all three must rest between 0.27 and 0.33.
            EXPECT_NEAR(w->compression(), 0.3f, 0.03f) << "spring " << spring;
            mass += w->sprungMass();
        }
        // The wheels' shares must add up to the whole body, or the preload would carry too much or
        // too little.
        EXPECT_NEAR(mass, car->rigidbody()->mass, 1.f);
        EXPECT_LT(glm::length(car->rigidbody()->velocity()), 0.05f);
    }
}

// Wheel models ("Wheels/WheelN/Model") are drawn where the colliders say: on the axle's
// suspension travel, turned by the steering and rolling with the road.
TEST(Driving, WheelModelsFollowTheirColliders) {
    DrivingScene s;
    VehicleController* car = s.Spawn("car");
    s.Run(1);
    s.Key("W", true);
    s.Key("D", true);
    s.Run(1.5f);
    Transform* model = car->transform().Find("Wheels/Wheel0/Model");
    ASSERT_NE(model, nullptr);
    WheelCollider* front = car->wheels[0].wheelCollider.get();
    Quaternion before = model->rotation();
    s.Run(0.1f);
    Vector3 at;
    Quaternion turned;
    front->GetWorldPose(at, turned);
    EXPECT_LT(glm::length(model->position() - at), 1e-4f);
    // A quaternion and its negative are the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_GT(std::abs(glm::dot(model->rotation(), turned)), 1 - 1e-5f);
    // A dot product of 0.9999 is a turn of about 1.6 degrees, so the wheel must have turned
    // further than that in the 0.1 s.
    EXPECT_LT(std::abs(glm::dot(model->rotation(), before)), 0.9999f) << "the wheel rolls";
    // Steered right: the wheel's axle points away from the body's right.
    Vector3 axle = model->rotation() * Vector3(1, 0, 0);
    // Rolling turns the wheel about this axle and leaves its direction alone, so the change seen
    // here comes from steering. Below 0.99 means more than about 8 degrees.
    EXPECT_LT(glm::dot(axle, car->transform().right()), 0.99f);
    EXPECT_GT(glm::dot(axle, -car->transform().forward()), 0.05f);
    Vector3 hub = car->transform().InverseTransformPoint(at);
    // The hub sits at 0.5 when fully compressed and 0.25 lower when fully extended; a compression
    // of 0.3 puts it at 0.5 - 0.25 * 0.7 = 0.325.
    EXPECT_NEAR(hub.y, 0.5f - 0.25f * (1 - front->compression()), 1e-3f) << "on its travel";
}

TEST(Driving, TrailerDetachesOnItsKeyAndLowersItsLegs) {
    DrivingScene s;
    VehicleController* truck = s.Spawn("tractor_unit");
    VehicleTrailer* trailer = s.Hitch(*truck, "semi_trailer_2axle", 10000);
    s.Run(0.5f);
    EXPECT_TRUE(truck->trailerCoupled);
    EXPECT_FALSE(trailer->legs->activeSelf());
    s.Key("T", true);
    s.Run(0.1f);
    // Detaching has to show on both sides: trailer and truck each keep their own flag, and the
    // joint must be off or it would go on pulling.
    EXPECT_FALSE(trailer->attached);
    EXPECT_FALSE(truck->trailerCoupled);
    EXPECT_TRUE(trailer->legs->activeSelf());
    EXPECT_FALSE(trailer->joint->enabled());
}

// The game names its player vehicle's tag; a vehicle with any other tag, the engine's default
// included, is never taken for the player's.
TEST(Driving, TheVehicleWithTheGamesPlayerTagBecomesTheActiveOne) {
    DrivingScene s;
    EXPECT_EQ(VehicleSettings::Get().playerVehicleTag, "Player") << "engine-only default";
    // This has to come before the spawns, because Spawn gives the vehicle the tag that is set at
    // that moment. The first truck is then retagged with the default to act as the decoy.
    VehicleSettings::Get().playerVehicleTag = "Caminhão do jogador";
    VehicleController* other = s.Spawn("tractor_unit", {0, 0.1f, 0});
    other->gameObject().tag = "Player";
    VehicleController* player = s.Spawn("tractor_unit", {12, 0.1f, 0});
    EXPECT_EQ(player->gameObject().tag, "Caminhão do jogador");
    s.Run(0.1f);
    EXPECT_EQ(VehicleSceneManager::ActivePlayerVehicle(s.world), player);
    // The checks above are EXPECTs, which carry on after a failure, so the shared settings are
    // still restored for later tests.
    VehicleSettings::Reset();
    EXPECT_EQ(VehicleSettings::Get().playerVehicleTag, "Player");
}

}  // namespace
}  // namespace boleia::testing

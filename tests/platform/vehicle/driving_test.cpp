// Driving figures of the vehicle templates: acceleration, top speed, braking, turning, reverse.
#include <gtest/gtest.h>

#include "platform/vehicle/vehicle_scene.h"

namespace boleia::testing {
namespace {

float Distance(const Vector3& a, const Vector3& b) {
    return glm::length(a - b);
}

TEST(Driving, DISABLED_LoadedTractorReaches80WithinFortySecondsShiftingUp) {
    DrivingScene s;
    VehicleController* truck = s.Spawn("tractor_unit");
    ASSERT_NE(truck, nullptr);
    VehicleTrailer* trailer = s.Hitch(*truck, "semi_trailer_3axle", 25000);
    ASSERT_NE(trailer, nullptr);
    s.Run(1);
    s.Key("W", true);
    int highestGear = truck->currentGear;
    float t = s.RunUntil(60, [&] {
        highestGear = std::max(highestGear, truck->currentGear);
        return truck->speed >= 80;
    });
    EXPECT_GE(t, 20.f);
    EXPECT_LE(t, 40.f);
    EXPECT_GE(highestGear, 8) << "the automatic gearbox should have shifted up";
    EXPECT_TRUE(truck->trailerCoupled);
    EXPECT_LT(trailer->joint->AnchorError(), 0.1f);
}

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
    if (c.trailer) ASSERT_NE(s.Hitch(*v, c.trailer, c.cargoKg), nullptr);
    s.Run(1);
    s.Key("W", true);
    s.Run(100);
    EXPECT_GE(v->speed, c.minKmh);
    EXPECT_LE(v->speed, c.maxKmh);
    EXPECT_TRUE(Finite(v->transform().position()));
}

INSTANTIATE_TEST_SUITE_P(DISABLED_Vehicles, TopSpeed,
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
    truck->rigidbody()->SetVelocity(v);
    trailer->GetComponent<Rigidbody>()->SetVelocity(v);
    s.Run(0.1f);
    Vector3 start = truck->transform().position();
    s.Key("S", true);
    float t = s.RunUntil(20, [&] { return truck->speed < 0.5f; });
    EXPECT_LT(t, 20.f);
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
        ASSERT_TRUE(Finite(trailer->transform().position()));
        ASSERT_TRUE(Finite(truck->rigidbody()->velocity()));
    }
    EXPECT_LT(worst, 0.15f);
    EXPECT_GT(trailer->transform().up().y, 0.8f) << "the trailer stays on its wheels";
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
    EXPECT_FALSE(trailer->attached);
    EXPECT_FALSE(truck->trailerCoupled);
    EXPECT_TRUE(trailer->legs->activeSelf());
    EXPECT_FALSE(trailer->joint->enabled());
}

}  // namespace
}  // namespace boleia::testing

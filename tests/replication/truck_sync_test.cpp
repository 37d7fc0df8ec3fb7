// BasicTruckSync between a host and a client: the owner's controller state on the other copy,
// the wire codes, wheel spin and heights, and what a bad peer sends refused.
#include <cmath>
#include <limits>

#include "replication/sync_fixture.h"

namespace boleia {
namespace {

using test::SyncPair;

TEST(TruckSyncRules, IndicatorCodesBothWays) {
    struct Case {
        IndicatorsOn controller;
        int wire;
    };
    for (const Case& c : {Case{IndicatorsOn::Off, 0}, Case{IndicatorsOn::Left, 1},
                          Case{IndicatorsOn::Right, 2}, Case{IndicatorsOn::All, 3}}) {
        EXPECT_EQ(BasicTruckSync::IndicatorToWire(c.controller), c.wire);
        EXPECT_EQ(BasicTruckSync::IndicatorFromWire(c.wire), c.controller);
    }
    EXPECT_EQ(BasicTruckSync::IndicatorToWire(IndicatorsOn(7)), 0);
    for (int unknown : {-1, 4, 99})
        EXPECT_EQ(BasicTruckSync::IndicatorFromWire(unknown), IndicatorsOn::Off);
}

TEST(TruckSyncRules, WheelsStandStillBelowATenthOfAMetrePerSecond) {
    const float r = 0.45f;
    EXPECT_EQ(BasicTruckSync::SpinDelta(0.02f, 0.09f, r, 1), 0.f);
    const float forward = BasicTruckSync::SpinDelta(0.02f, 0.1f, r, 1);
    EXPECT_NEAR(forward, 0.02f * 0.1f / (r * 2 * float(M_PI)) * 360.f, 1e-6f);
    EXPECT_LT(BasicTruckSync::SpinDelta(0.02f, 1.f, r, -1), 0.f) << "rolling backwards";
}

struct TruckSync : SyncPair {
    uint64_t id = 0;
    void SetUp() override {
        SyncPair::SetUp();
        id = Spawn(test::SyncTruckPrefab(), 1);  // the client drives it
        ASSERT_TRUE(On<BasicTruckSync>(*client, id));
        ASSERT_TRUE(On<BasicTruckSync>(*host, id));
    }
    VehicleController& Owner() { return *On<VehicleController>(*client, id); }
    VehicleController& Remote() { return *On<VehicleController>(*host, id); }
};

TEST_F(TruckSync, TheOwnersControllerStateReachesTheOtherCopy) {
    VehicleController& c = Owner();
    c.indicatorsOn = IndicatorsOn::Left;
    c.brakeInput = 0.1f;
    c.lowBeamHeadLightsOn = true;
    c.highBeamHeadLightsOn = true;
    c.horn = true;
    c.trailerCoupled = true;
    c.engineRunning = true;
    c.steerInput = 0.5f;
    Run(0.4);
    VehicleController& r = Remote();
    EXPECT_EQ(On<BasicTruckSync>(*host, id)->syncedIndicators.Value(), 1)
        << "left is 1 on the wire";
    EXPECT_EQ(r.indicatorsOn, IndicatorsOn::Left);
    EXPECT_EQ(r.brakeInput, 1.f);
    EXPECT_TRUE(r.lowBeamHeadLightsOn);
    EXPECT_TRUE(r.highBeamHeadLightsOn);
    EXPECT_TRUE(r.horn);
    EXPECT_TRUE(r.trailerCoupled);
    EXPECT_TRUE(r.engineRunning);
    // The steered wheels are turned by steer x 35 degrees about their up axis.
    Transform* wheel = On<BasicTruckSync>(*host, id)->steerWheels[0].get();
    EXPECT_NEAR(glm::degrees(glm::eulerAngles(wheel->localRotation)).y, 17.5f, 0.6f);

    c.indicatorsOn = IndicatorsOn::All;
    c.brakeInput = 0.09f;
    c.direction = -1;
    Run(0.4);
    EXPECT_EQ(r.indicatorsOn, IndicatorsOn::All);
    EXPECT_EQ(r.brakeInput, 0.f) << "below the 0.1 threshold";
    EXPECT_EQ(r.direction, -1) << "reverse gear";
    EXPECT_TRUE(On<BasicTruckSync>(*host, id)->syncReverse.Value());
}

TEST_F(TruckSync, RollingBackwardsInAForwardGearSpinsTheWheelsBackwards) {
    Rigidbody* body = On<Rigidbody>(*client, id);
    auto* remote = On<BasicTruckSync>(*host, id);
    const float before = remote->wheelRotation;
    for (int i = 0; i < 40; ++i) {
        body->SetVelocity(-On<VehicleController>(*client, id)->transform().forward() * 2.f);
        Run(0.01);
    }
    EXPECT_EQ(remote->syncedDirection.Value(), -1);
    EXPECT_FALSE(remote->syncReverse.Value());
    EXPECT_EQ(Remote().direction, 1);
    EXPECT_LT(remote->wheelRotation, before);
}

TEST_F(TruckSync, WheelHeightsGoDriveWheelsFirstAndABadArrayIsCutAndChecked) {
    auto* owner = On<BasicTruckSync>(*client, id);
    auto* remote = On<BasicTruckSync>(*host, id);
    // The heights are the mounts' (the wheels' parents'), drive wheels first; each wheel's own
    // height under its mount (its suspension travel) rides along after them.
    const float heights[6] = {0.11f, 0.12f, 0.21f, 0.22f, 0.23f, 0.24f};
    for (int i = 0; i < 2; ++i) {
        owner->driveWheels[i]->parent()->localPosition.y = heights[i];
        owner->driveWheels[i]->localPosition.y = -0.01f * float(i + 1);
    }
    for (int j = 0; j < 4; ++j) {
        owner->steerWheels[j]->parent()->localPosition.y = heights[2 + j];
        owner->steerWheels[j]->localPosition.y = -0.1f * float(j + 1);
    }
    ASSERT_TRUE(net::test::StepAll(Peers(), [&] {
        return remote->wheelY.size() == 6 && std::abs(remote->wheelY[5] - 0.24f) < 1e-6f;
    }));
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(remote->wheelY[k], heights[k]) << k;
    EXPECT_FLOAT_EQ(remote->driveWheels[1]->parent()->localPosition.y, 0.12f);
    EXPECT_FLOAT_EQ(remote->steerWheels[3]->parent()->localPosition.y, 0.24f);
    EXPECT_FLOAT_EQ(remote->driveWheels[1]->localPosition.y, -0.02f);
    EXPECT_FLOAT_EQ(remote->steerWheels[3]->localPosition.y, -0.4f);

    // A truck the host drives, and a server that sends eight heights, one of them NaN: the
    // client keeps its six, refuses the NaN and says so.
    const uint64_t hostTruck = Spawn(test::SyncTruckPrefab(), 0);
    auto* copy = On<BasicTruckSync>(*client, hostTruck);
    host->world().MakeCurrent();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto* hostSync = On<BasicTruckSync>(*host, hostTruck);
    hostSync->SetEnabled(false);  // its own publishing would overwrite the test's call
    hostSync->SendWheelHeightClientRpc(std::vector<float>{1, nan, 3, 4, 5, 6, 7, 8});
    ASSERT_TRUE(net::test::StepAll(Peers(), [&] { return copy->wheelY[0] == 1.f; }));
    EXPECT_EQ(copy->wheelY.size(), 6u);
    EXPECT_EQ(copy->wheelY[1], 0.f) << "the NaN is refused";
    EXPECT_EQ(copy->wheelY[5], 6.f);
    EXPECT_TRUE(Log::Contains("[SYNC] Altura de roda inválida"));
}

TEST_F(TruckSync, NonOwnersCannotSendHeightsAndNonFiniteValuesAreRefused) {
    // The client does not own the host's truck: its call is refused by the layer.
    const uint64_t hostTruck = Spawn(test::SyncTruckPrefab(), 0);
    client->world().MakeCurrent();
    On<BasicTruckSync>(*client, hostTruck)->SendWheelHeightServerRpc(std::vector<float>{9, 9});
    ASSERT_TRUE(net::test::StepAll(
        Peers(), [] { return Log::Contains("Only the owner can invoke a ServerRpc"); }));

    // An owner that writes a NaN speed: the other copy keeps its last good value.
    client->world().MakeCurrent();
    auto* owner = On<BasicTruckSync>(*client, id);
    owner->SetEnabled(false);
    owner->syncedSpeed = std::numeric_limits<float>::infinity();
    auto* remote = On<BasicTruckSync>(*host, id);
    ASSERT_TRUE(
        net::test::StepAll(Peers(), [&] { return std::isinf(remote->syncedSpeed.Value()); }));
    Run(0.1);
    EXPECT_TRUE(std::isfinite(remote->wheelRotation));
    EXPECT_TRUE(Log::Contains("[SYNC] Valor inválido recebido em syncedSpeed"));
}

TEST_F(TruckSync, TheOwnersCopyIsTheLocalTruckAndTheRemoteMovesSmoothly) {
    EXPECT_EQ(On<VehicleController>(*client, id)->gameObject().tag, "Truck");
    // The owner drives at a steady 10 m/s; the host's copy follows without jumps.
    On<Rigidbody>(*client, id)->isKinematic = true;  // the test moves it
    Transform& owner = On<VehicleController>(*client, id)->transform();
    Transform& remote = On<VehicleController>(*host, id)->transform();
    std::vector<float> steps;
    float last = remote.position().z;
    for (int i = 0; i < 150; ++i) {
        owner.SetPosition(owner.position() + Vector3(0, 0, 10.f / 60.f));
        host->Step();
        client->Step();
        steps.push_back(remote.position().z - last);
        last = remote.position().z;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GT(remote.position().z, 10.f) << "it follows";
    // After the start, no frame moves it more than twice the steady step (a stutter would).
    float worst = 0;
    for (size_t i = 60; i < steps.size(); ++i) worst = std::max(worst, steps[i]);
    EXPECT_LT(worst, 2 * 10.f / 60.f);
}

}  // namespace
}  // namespace boleia

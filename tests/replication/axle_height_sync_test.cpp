// A raised axle seen from another player's device: the game's tractor between a host and a
// client, the client's suspension lifting its third axle, and the host's copy of that truck
// showing the lifted wheels up off the road while the other axles stay where they were.
#include <cmath>

#include "content/vehicles/GameVehicles.h"
#include "replication/sync_fixture.h"
#include "truck/AxleSuspensionController.h"

namespace boleia {
namespace {

using test::SyncPair;

// A wheel model's height in its truck's own frame.
float HeightOnTruck(const BasicTruckSync& truck, const Ref<Transform>& wheel) {
    return truck.transform().InverseTransformPoint(wheel->position()).y;
}

TEST_F(SyncPair, AnotherPlayersRaisedAxleIsRaisedOnTheCopy) {
    const Prefab tractor = content::MakeGameVehicleTemplate("tractor_unit");
    ASSERT_TRUE(bool(tractor));
    for (auto* p : Peers()) p->manager->AddNetworkPrefab(tractor);
    const uint64_t id = Spawn(tractor, 1);  // the client drives it
    auto* owner = On<AxleSuspensionController>(*client, id);
    auto* copy = On<BasicTruckSync>(*host, id);
    ASSERT_TRUE(owner && copy);
    ASSERT_EQ(owner->axles.size(), 3u);
    // The drive wheels come first: the second axle's two, then the third's (the lift axle).
    ASSERT_EQ(copy->driveWheels.size(), 4u);
    Run(0.5);
    const float before = HeightOnTruck(*copy, copy->driveWheels[2]);

    client->world().MakeCurrent();
    owner->SubirEixo(2);
    Run(2.5);
    const Axle& lifted = owner->axles[2];
    ASSERT_NEAR(lifted.alturaAtual, lifted.alturaMax, 0.01f);
    // The copy's mounts of the third axle are where the owner's are, and its wheels with them.
    for (int w = 2; w < 4; ++w) {
        EXPECT_NEAR(copy->driveWheels[size_t(w)]->parent()->localPosition.y, lifted.alturaMax,
                    0.01f)
            << "wheel " << w;
        EXPECT_GT(HeightOnTruck(*copy, copy->driveWheels[size_t(w)]), before + 0.25f)
            << "wheel " << w << " off the road";
    }
    // The second axle, not raised, keeps its height on the copy.
    EXPECT_NEAR(copy->driveWheels[0]->parent()->localPosition.y, owner->axles[1].alturaOriginal,
                0.01f);
}

}  // namespace
}  // namespace boleia

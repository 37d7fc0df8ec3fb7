// Trailers online: only the owner's copy is physical; other copies follow the owner truck's
// coupling (legs, attached flag, lamps) and its shown load; offline the trailer is the owner's.
#include "replication/BasicTrailerSync.h"
#include "replication/sync_fixture.h"
#include "support/test_world.h"

namespace boleia {
namespace {

using test::SyncPair;

// Checks the trailer without a network, on its owner's copy and on the remote copy. The networked
// tests spawn a truck and a trailer that both belong to the client, change something on the
// client's side and step both peers until the host's copy shows it. Coupling travels by way of the
// truck's trailerCoupled flag, while the load travels as an index worked out from which model is
// active. The offline tests need only a plain test world.
TEST(TrailerOffline, WithoutANetworkTheTrailerIsFullyPhysical) {
    test::TestWorld t;
    GameObject* trailer =
        t.world().Instantiate(test::SyncTrailerPrefab(), Vector3(0, 1, 0), QuaternionIdentity());
    // The components need to have run before their ownership state means anything.
    t.Step(2);
    auto* o = trailer->GetComponent<TrailerOwnershipColliders>();
    EXPECT_TRUE(o->Offline);
    for (const Ref<BoxCollider>& c : o->colls) EXPECT_TRUE(c->enabled());
    for (const Ref<Rigidbody>& r : o->rbs) EXPECT_FALSE(r->isKinematic);
    EXPECT_TRUE(trailer->GetComponent<VehicleTrailer>()->enabled());
}

TEST(TrailerOffline, BasicTrailerSyncTurnsTheWheelsByTheTravel) {
    test::TestWorld t;
    GameObject* root = t.world().CreateObject("Reboque");
    auto* s = root->AddComponent<BasicTrailerSync>();
    GameObject* wheel = t.world().CreateObject("Roda", &root->transform());
    s->wheels.push_back(&wheel->transform());
    s->wheels.push_back(nullptr);  // an empty entry is skipped
    t.Step();
    EXPECT_EQ(s->wheelRotation, 0.f) << "without a server nobody measures the speed";
}

// Both objects get owner 1, so the client holds the owner's copies and the host the remote ones.
// At z -10 the trailer stands behind the truck, which faces +z.
struct TrailerSync : SyncPair {
    uint64_t truck = 0, trailer = 0;
    void SetUp() override {
        SyncPair::SetUp();
        truck = Spawn(test::SyncTruckPrefab(), 1);
        trailer = Spawn(test::SyncTrailerPrefab(), 1, Vector3(0, 1, -10));
    }
};

// The host is the server, yet its copy is the kinematic one: ownership decides who simulates the
// trailer, not the server role.
TEST_F(TrailerSync, OnlyTheOwnersCopyHasCollidersAndPhysics) {
    auto* mine = On<TrailerOwnershipColliders>(*client, trailer);
    auto* theirs = On<TrailerOwnershipColliders>(*host, trailer);
    ASSERT_TRUE(mine && theirs);
    EXPECT_TRUE(mine->eMeu);
    EXPECT_FALSE(theirs->eMeu);
    for (const Ref<BoxCollider>& c : mine->colls) EXPECT_TRUE(c->enabled());
    for (const Ref<BoxCollider>& c : theirs->colls) EXPECT_FALSE(c->enabled());
    EXPECT_FALSE(On<Rigidbody>(*client, trailer)->isKinematic);
    EXPECT_TRUE(On<Rigidbody>(*host, trailer)->isKinematic);
    EXPECT_TRUE(On<VehicleTrailer>(*client, trailer)->enabled());
    EXPECT_FALSE(On<VehicleTrailer>(*host, trailer)->enabled()) << "owner-only script";
    // The link is to the host's own copy of the truck with the same owner, never to an object in
    // the client's world.
    EXPECT_EQ(theirs->caminhaoDoDono.get(), On<VehicleController>(*host, truck));
    // One height for each entry in rodas, and the prefab adds two.
    EXPECT_EQ(theirs->wheelWorldY.size(), 2u);
}

TEST_F(TrailerSync, TheRemoteCopyShowsLegsUntilTheOwnersTruckIsCoupledThenTiesItsLamps) {
    auto* theirs = On<TrailerOwnershipColliders>(*host, trailer);
    VehicleTrailer* remoteTrailer = On<VehicleTrailer>(*host, trailer);
    // Running on for a while shows that the uncoupled state holds and is not just how the trailer
    // looked when it spawned.
    Run(0.3);
    EXPECT_TRUE(remoteTrailer->legs->activeSelf()) << "not coupled: legs down";
    EXPECT_FALSE(remoteTrailer->attached);

    // Only the client's truck is touched; the host's trailer has to learn of it through the synced
    // truck.
    On<VehicleController>(*client, truck)->trailerCoupled = true;
    // The wait watches attached alone, so the legs, Engatado and the lamps must have changed by
    // the time it does.
    ASSERT_TRUE(net::test::StepAll(Peers(), [&] { return remoteTrailer->attached; }));
    EXPECT_FALSE(remoteTrailer->legs->activeSelf());
    EXPECT_TRUE(theirs->Engatado);
    VehicleController* remoteTruck = On<VehicleController>(*host, truck);
    EXPECT_EQ(remoteTrailer->carController.get(), remoteTruck);
    ASSERT_FALSE(theirs->luzes.empty());
    EXPECT_EQ(theirs->luzes[0]->carController.get(), remoteTruck);
    EXPECT_FALSE(theirs->luzes[0]->isTrailer) << "the lamps follow the truck directly";

    On<VehicleController>(*client, truck)->trailerCoupled = false;
    ASSERT_TRUE(net::test::StepAll(Peers(), [&] { return !remoteTrailer->attached; }));
    EXPECT_TRUE(remoteTrailer->legs->activeSelf()) << "uncoupled again, standing still";
}

TEST_F(TrailerSync, TheShownLoadIsTheSameOnEveryCopy) {
    auto* mine = On<CargaSyncAuto>(*client, trailer);
    auto* theirs = On<CargaSyncAuto>(*host, trailer);
    // The prefab starts with its first model active, hence 0 without any change by the test.
    ASSERT_TRUE(net::test::StepAll(Peers(), [&] { return theirs->indiceAtivo.Value() == 0; }));
    EXPECT_TRUE(theirs->objetosCarga[0]->activeSelf());
    EXPECT_FALSE(theirs->objetosCarga[1]->activeSelf());

    // Only the models are switched. The owner's copy has to notice that model 1 is now the active
    // one and publish 1; the test never writes the index.
    mine->objetosCarga[0]->SetActive(false);
    mine->objetosCarga[1]->SetActive(true);
    ASSERT_TRUE(net::test::StepAll(Peers(), [&] { return theirs->indiceAtivo.Value() == 1; }));
    EXPECT_FALSE(theirs->objetosCarga[0]->activeSelf());
    EXPECT_TRUE(theirs->objetosCarga[1]->activeSelf());

    mine->objetosCarga[1]->SetActive(false);  // no model active: -1 hides them all
    ASSERT_TRUE(net::test::StepAll(Peers(), [&] { return theirs->indiceAtivo.Value() == -1; }));
    for (const Ref<GameObject>& m : theirs->objetosCarga) EXPECT_FALSE(m->activeSelf());
}

}  // namespace
}  // namespace boleia

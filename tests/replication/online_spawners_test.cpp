// The online spawners between a host and a client: requests, the server's clamping, the
// (0, 0, 0) fallback, the 0.6 s lock, one vehicle per client and the per-client records.
#include "replication/OnlineSpawners.h"
#include "replication/sync_fixture.h"

namespace boleia {
namespace {

using test::SyncPair;

// Without gravity and with its inputs taken from outside, the vehicle stays where it was put, so
// the tests can compare its position exactly.
Prefab Vehicle(const std::string& name) {
    return {name, [](GameObject& root) {
                auto* rb = root.AddComponent<Rigidbody>();
                rb->useGravity = false;
                root.AddComponent<VehicleController>()->externalInputs = true;
                root.AddComponent<net::NetworkObject>();
                root.AddComponent<net::OwnerNetworkTransform>();
            }};
}

// Index 0 is VeiculoA and index 1, the last, is VeiculoB. The clamping tests rely on this order:
// too low an index gives A, too high a one gives B.
std::shared_ptr<VehicleCatalogSO> Catalog() {
    auto c = std::make_shared<VehicleCatalogSO>();
    for (const char* n : {"VeiculoA", "VeiculoB"}) {
        VehicleEntry e;
        e.id = n;
        e.template_ = Vehicle(n);
        c->vehicles.push_back(e);
    }
    return c;
}

Prefab CitySpawnerPrefab() {
    return {"SpawnerCidades", [](GameObject& root) {
                root.AddComponent<net::NetworkObject>();
                auto* s = root.AddComponent<TruckSpawnerNetworked>();
                s->catalog = Catalog();
                s->txtStatus = CreateText(&root.transform(), "txtStatus", "");
                s->txtCode = CreateText(&root.transform(), "txtCode", "");
                s->painelCidades = root.world().CreateObject("PainelCidades", &root.transform());
                // The cities stand at x = 0, 100 and 200, so a vehicle's x position tells which
                // city index the server used.
                for (int i = 0; i < 3; ++i) {
                    GameObject* p = root.world().CreateObject("Cidade" + std::to_string(i));
                    p->transform().SetPosition(Vector3(100.f * float(i), 1, 0));
                    s->cidades.push_back({"Cidade" + std::to_string(i), &p->transform(), nullptr});
                }
            }};
}

Prefab OptionSpawnerPrefab() {
    return {"SpawnerOpcoes", [](GameObject& root) {
                root.AddComponent<net::NetworkObject>();
                auto* s = root.AddComponent<SimpleTruckSpawner>();
                s->catalog = Catalog();
                // One option lies exactly at the origin, which the spawner treats as not set, and
                // the next is a millimetre away from it, which must count as a real position.
                s->spawnOptions.push_back({"Origem", Vector3(0), Vector3(0, 90, 0),
                                           CreateButton(&root.transform(), "Op0", "0")});
                s->spawnOptions.push_back({"Quase", Vector3(0, 0, 0.001f), Vector3(0),
                                           CreateButton(&root.transform(), "Op1", "1")});
            }};
}

// The vehicles are registered along with the spawners: the server creates them on request, and the
// other peer needs their prefabs to build its copies.
struct Spawners : SyncPair {
    void SetUp() override {
        SyncPair::SetUp();
        for (auto* p : Peers()) {
            p->manager->AddNetworkPrefab(CitySpawnerPrefab());
            p->manager->AddNetworkPrefab(OptionSpawnerPrefab());
            for (const char* n : {"VeiculoA", "VeiculoB"}) p->manager->AddNetworkPrefab(Vehicle(n));
        }
    }
    // Filters by owner and by VehicleController, because the spawned objects also include the
    // spawners themselves, which belong to the host.
    std::vector<net::NetworkObject*> VehiclesOf(net::test::NetPeer& p, uint64_t owner) {
        std::vector<net::NetworkObject*> out;
        for (net::NetworkObject* o : p.manager->SpawnedObjectsList())
            if (o->OwnerClientId() == owner && o->GetComponent<VehicleController>())
                out.push_back(o);
        return out;
    }
};

// The checks run in a fixed order: network ready, city given, city in the list, catalog present.
// Each step of the test clears the check that stopped the one before, so the next message can
// appear.
TEST(CitySpawnerOffline, PressedBeforeTheNetworkSpawnItOnlySaysSincronizando) {
    test::TestWorld t;
    GameObject* o = t.world().Instantiate(CitySpawnerPrefab());
    t.Step();
    auto* s = o->GetComponent<TruckSpawnerNetworked>();
    EXPECT_FALSE(s->painelCidades->activeSelf()) << "hidden until the network is up";
    s->SelecionarCidade(&s->cidades[0]);
    EXPECT_EQ(s->txtStatus->text, "Sincronizando...");
    // Set by hand, since there is no network here that would do it.
    s->readyNet = true;
    s->SelecionarCidade(nullptr);
    EXPECT_EQ(s->txtStatus->text, "Cidade inválida");
    // A valid object that is not an element of cidades. It is refused by looking it up in the
    // list, with a message that differs from the null one just by its exclamation mark.
    TruckSpawnerNetworked::CityOption stranger;
    s->SelecionarCidade(&stranger);
    EXPECT_EQ(s->txtStatus->text, "Cidade inválida!");
    s->catalog = nullptr;
    s->SelecionarCidade(&s->cidades[0]);
    EXPECT_EQ(s->txtStatus->text, "Catálogo vazio!");
}

// The server clamps both indexes into their lists. The stored 9 becomes 1 in a catalog of two,
// which gives VeiculoB, and city 1 puts it at x = 100.
TEST_F(Spawners, ACityRequestSpawnsTheClampedVehicleOwnedByTheSenderOnce) {
    client->t->store().SetInt("SHOP_SELECTED_INDEX", 9);  // beyond the catalog: the last one
    const uint64_t id = Spawn(CitySpawnerPrefab(), 0);
    auto* mine = On<TruckSpawnerNetworked>(*client, id);
    EXPECT_TRUE(mine->readyNet);
    EXPECT_TRUE(mine->painelCidades->activeSelf());
    client->world().MakeCurrent();
    mine->SelecionarCidade(&mine->cidades[1]);
    EXPECT_FALSE(mine->painelCidades->activeSelf()) << "closed after the request";
    // Waiting for the client's copy is enough for both sides: the server spawns the vehicle first,
    // so the host's list can be read right after.
    ASSERT_TRUE(net::test::StepAll(Peers(), [&] { return VehiclesOf(*client, 1).size() == 1; }));
    net::NetworkObject* truck = VehiclesOf(*host, 1)[0];
    EXPECT_EQ(truck->PrefabKey(), "VeiculoB");
    EXPECT_EQ(truck->transform().position(), Vector3(100, 1, 0));
    EXPECT_TRUE(VehiclesOf(*client, 1)[0]->IsOwner());

    // Out-of-range indexes straight on the wire are clamped; a second truck is refused.
    mine->RequestSpawnServerRpc(-5, 99);
    // A refusal changes nothing that could be waited for, so the log line tells that the request
    // has arrived. Counting the vehicles before that would prove nothing.
    ASSERT_TRUE(net::test::StepAll(Peers(), [] { return Log::Contains("já tem um veículo"); }));
    EXPECT_EQ(VehiclesOf(*host, 1).size(), 1u);
    // The clamping has to be shown with the host's own request: the host is client 0 and has no
    // vehicle yet, so the limit of one per client does not stop it.
    host->world().MakeCurrent();
    On<TruckSpawnerNetworked>(*host, id)->RequestSpawnServerRpc(-5, 99);  // the host's own
    ASSERT_TRUE(net::test::StepAll(Peers(), [&] { return VehiclesOf(*host, 0).size() == 1; }));
    // The vehicle index -5 becomes 0, VeiculoA, and the city index 99 becomes 2, the last one, at
    // x = 200.
    EXPECT_EQ(VehiclesOf(*host, 0)[0]->PrefabKey(), "VeiculoA");
    EXPECT_EQ(VehiclesOf(*host, 0)[0]->transform().position(), Vector3(200, 1, 0));
}

TEST_F(Spawners, OptionButtonsUnlockAfterConnectingAndTheOriginFallsBack) {
    // Spawned by hand and waited for only until the client's copy exists, so the 0.6 s lock is
    // still running when the buttons are checked.
    host->world().MakeCurrent();
    GameObject* o = host->world().Instantiate(OptionSpawnerPrefab());
    o->GetComponent<net::NetworkObject>()->Spawn();
    const uint64_t id = o->GetComponent<net::NetworkObject>()->NetworkObjectId();
    ASSERT_TRUE(net::test::StepAll(Peers(), [&] { return On<SimpleTruckSpawner>(*client, id); }));
    auto* mine = On<SimpleTruckSpawner>(*client, id);
    EXPECT_FALSE(mine->_buttonsEnabled) << "within 0.6 s of the spawn";
    EXPECT_FALSE(mine->spawnOptions[0].botao->interactable);
    client->world().MakeCurrent();
    mine->RequestSpawn(0);  // too early: nothing is asked
    ASSERT_TRUE(net::test::StepAll(Peers(), [&] { return mine->_buttonsEnabled; }));
    // The early press was dropped, not kept for later: the buttons have unlocked by now and there
    // is still no vehicle.
    EXPECT_TRUE(VehiclesOf(*host, 1).empty());
    EXPECT_TRUE(Log::Contains("[SPAWNER] Cliente pronto pra spawn."));
    EXPECT_TRUE(mine->spawnOptions[0].botao->interactable);
    client->world().MakeCurrent();
    mine->RequestSpawn(0);
    // The button locks as soon as the request is sent, before the server has answered, so a second
    // press can't ask again in the meantime.
    EXPECT_FALSE(mine->spawnOptions[0].botao->interactable) << "one request per player";
    ASSERT_TRUE(net::test::StepAll(Peers(), [&] { return VehiclesOf(*host, 1).size() == 1; }));
    EXPECT_TRUE(Log::Contains("[SPAWNER] Spawn inválido (0,0,0)! Usando fallback."));
    // The option's position is exactly (0, 0, 0), so the server uses the fallback point, 5 m above
    // the origin.
    EXPECT_EQ(VehiclesOf(*host, 1)[0]->transform().position(), Vector3(0, 5, 0));
    EXPECT_TRUE(net::test::StepAll(
        Peers(), [] { return Log::Contains("[SPAWNER] Física e Transform sincronizados."); }));

    // The host's own request at (0, 0, 0.001) is used as it is.
    host->world().MakeCurrent();
    // The client's request has already logged the fallback message, and the check that it is
    // absent would find that one.
    Log::Clear();
    On<SimpleTruckSpawner>(*host, id)->RequestSpawnServerRpc(0, 1);
    ASSERT_TRUE(net::test::StepAll(Peers(), [&] { return VehiclesOf(*host, 0).size() == 1; }));
    EXPECT_FALSE(Log::Contains("Spawn inválido"));
    // The tolerance is a thousand times smaller than the 0.001 itself, so a position rounded to
    // zero would fail.
    EXPECT_NEAR(VehiclesOf(*host, 0)[0]->transform().position().z, 0.001f, 1e-6f);
}

TEST_F(Spawners, CubeSpawnerTakesThePointsInTurnAndForgetsWhoLeaves) {
    host->world().MakeCurrent();
    GameObject* o = host->world().CreateObject("Cubos");
    auto* cube = o->AddComponent<CubeSpawner>();
    cube->truckTemplate = Vehicle("VeiculoA");
    // Without random choice the points are used in turn, which makes the positions below
    // predictable.
    cube->randomSpawn = false;
    for (int i = 0; i < 3; ++i) {
        GameObject* p = host->world().CreateObject("Ponto" + std::to_string(i));
        p->transform().SetPosition(Vector3(float(i) * 10, 0, 0));
        cube->spawnPoints.push_back(&p->transform());
    }
    // The ids stand for no real connection; the handlers are called directly. Three points and
    // four clients make the turn wrap round: x = 0, 10, 20 and then 0 again.
    for (uint64_t c : {11u, 12u, 13u, 14u}) cube->OnClientConnected(c);
    // Asserted before the lookups, because operator[] on a map adds an empty entry for a missing
    // client, and reading its position would then go through null.
    ASSERT_EQ(cube->_trucksByClient.size(), 4u);
    EXPECT_EQ(cube->_trucksByClient[11]->transform().position().x, 0.f);
    EXPECT_EQ(cube->_trucksByClient[12]->transform().position().x, 10.f);
    EXPECT_EQ(cube->_trucksByClient[13]->transform().position().x, 20.f);
    EXPECT_EQ(cube->_trucksByClient[14]->transform().position().x, 0.f);
    cube->OnClientConnected(11);  // known: nothing new
    EXPECT_EQ(cube->_trucksByClient.size(), 4u);
    cube->OnClientDisconnected(12);
    // Uses count, since looking the client up with operator[] would put it back into the map.
    EXPECT_EQ(cube->_trucksByClient.count(12), 0u);

    // With no points left, the vehicle goes to a place within 5 m of the origin along x and z, at
    // a height of 1.
    cube->spawnPoints.clear();
    cube->OnClientConnected(20);
    const Vector3 at = cube->_trucksByClient[20]->transform().position();
    EXPECT_EQ(at.y, 1.f);
    EXPECT_LE(std::abs(at.x), 5.f);
    EXPECT_LE(std::abs(at.z), 5.f);
}

// Both peers are connected before the spawner exists, so it can't rely on connection events alone:
// it must also serve the clients it finds when it starts.
TEST_F(Spawners, SpawnerGivesEachClientItsObjectAndTakesItBackOnLeaving) {
    const Prefab walkers{"PedestresTeste", [](GameObject& root) {
                             root.AddComponent<net::NetworkObject>();
                             root.AddComponent<Spawner>()->playerTemplate = Vehicle("VeiculoA");
                         }};
    for (auto* p : Peers()) p->manager->AddNetworkPrefab(walkers);
    const uint64_t id = Spawn(walkers, 0);
    auto* s = On<Spawner>(*host, id);
    ASSERT_EQ(s->spawnedPlayers.size(), 2u) << "the host and the client already in";
    // The map is keyed by client id, so 1 is the client. The Ref reads as null once its object is
    // destroyed, which is what the wait after the shutdown looks for.
    Ref<net::NetworkObject> clients = s->spawnedPlayers[1];
    EXPECT_TRUE(clients->IsPlayerObject());
    client->world().MakeCurrent();
    client->manager->Shutdown();
    ASSERT_TRUE(net::test::StepAll(Peers(), [&] { return !clients; }));
    // The record itself has to go, not just the object it points to; an entry left behind would
    // still count for that id.
    EXPECT_EQ(s->spawnedPlayers.count(1), 0u);
}

}  // namespace
}  // namespace boleia

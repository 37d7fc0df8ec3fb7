// SistemaFrete online: a host and a client in one process over loopback. The host keeps one
// job trailer per player, spawned owned by that player; bad requests are refused with warnings.
#include <gtest/gtest.h>

#include "economy/DinheiroManager.h"
#include "jobs/SistemaFrete.h"
#include "platform/core/log.h"
#include "platform/net/net_fixture.h"

namespace boleia {
namespace {

using net::test::NetPeer;
using net::test::StepAll;
using SF = SistemaFrete;

// The cargo template and the registration on both peers come from this one definition, so they
// cannot drift apart.
Prefab NetTrailer() {
    return {"ReboqueRede", [](GameObject& root) {
                // Trailers() counts objects by this tag, so a template without it would be
                // invisible to the tests.
                root.tag = "Trailer";
                root.AddComponent<net::NetworkObject>();
            }};
}

// The scene both peers build: the freight system with a trailer cargo, an empty entry and a
// cargo whose trailer template cannot go online.
void BuildFretes(World& w) {
    // Runs once in each peer's world, so host and client hold separate depots and cargos that
    // correspond by index. The tests rely on the cargo order: 0 is Soja, 1 the empty entry, 2
    // Toras.
    GameObject* go = w.CreateObject("SistemaFrete");
    go->AddComponent<net::NetworkObject>();
    auto* s = go->AddComponent<SistemaFrete>();
    auto ponto = std::make_shared<SF::PontoFrete>();
    ponto->nome = "Porto";
    Transform* spawn = &w.CreateObject("Vaga")->transform();
    spawn->SetPosition({10, 1, 20});
    ponto->pontoStart = ponto->pontoFinish = ponto->pontoSpawnTrailer = spawn;
    s->pontosDeFrete.push_back(ponto);
    auto soja = std::make_shared<SF::CargaInfo>();
    soja->nome = "Soja";
    soja->peso = 12;
    soja->modeloReboque = NetTrailer();
    s->cargas.push_back(soja);
    s->cargas.push_back(nullptr);
    auto local = std::make_shared<SF::CargaInfo>();
    local->nome = "Toras";
    // It has the tag but no NetworkObject, so an instance left behind would still be counted by
    // Trailers().
    local->modeloReboque = Prefab{"ReboqueLocal", [](GameObject& root) { root.tag = "Trailer"; }};
    s->cargas.push_back(local);
}

struct NetFreight : ::testing::Test {
    uint16_t port = net::test::FreeUdpPort();
    // Members are destroyed in reverse order, so the client goes before the host it is connected
    // to.
    std::unique_ptr<NetPeer> host, client;

    void SetUp() override {
        // Tests look for warnings in the log, so lines from an earlier test must not be able to
        // satisfy them.
        Log::Clear();
        host = std::make_unique<NetPeer>(port);
        client = std::make_unique<NetPeer>(port);
        // Scene and trailer prefab are registered on both peers before either starts, because the
        // client has to build its own copies of what the host loads and spawns.
        for (NetPeer* p : Peers()) {
            p->world().RegisterScene("Fretes", BuildFretes);
            p->manager->AddNetworkPrefab(NetTrailer());
        }
        // Each peer has its own world, and the matching one is made current before a call is made
        // on that peer.
        host->world().MakeCurrent();
        ASSERT_TRUE(host->manager->StartHost());
        client->world().MakeCurrent();
        ASSERT_TRUE(client->manager->StartClient());
        ASSERT_TRUE(StepAll(Peers(), [&] { return client->manager->IsConnectedClient(); }));
        host->world().MakeCurrent();
        ASSERT_TRUE(host->manager->SceneManager().LoadScene("Fretes"));
        // Only the host loads the scene; the client's copy arrives over the network. Sistema is
        // null until then, so it is tested before IsSpawned.
        ASSERT_TRUE(StepAll(Peers(), [&] {
            return Sistema(*host) && Sistema(*host)->IsSpawned() && Sistema(*client) &&
                   Sistema(*client)->IsSpawned();
        }));
        // The condition is false on purpose: the call simply runs both peers for the full time,
        // and its result is ignored.
        StepAll(
            Peers(), [] { return false; }, 0.2);  // start-up routines
    }
    std::vector<NetPeer*> Peers() { return {host.get(), client.get()}; }
    static SistemaFrete* Sistema(NetPeer& p) { return p.world().FindObjectOfType<SistemaFrete>(); }
    static int Trailers(NetPeer& p) {
        return int(p.world().FindGameObjectsWithTag("Trailer").size());
    }
    // Returns null both when the client has no entry and when the entry's object is gone. Tests
    // that care about the difference check the table itself as well. Id 0 is the host and 1 the
    // client.
    net::NetworkObject* HostEntry(uint64_t client) {
        auto& table = Sistema(*host)->trailerPorCliente;
        auto it = table.find(client);
        return it == table.end() ? nullptr : it->second.get();
    }
    void ClientCalls(const std::function<void(SistemaFrete&)>& call) {
        client->world().MakeCurrent();
        call(*Sistema(*client));
    }
};

TEST_F(NetFreight, BothCopiesAreOnlineAndSpawned) {
    EXPECT_TRUE(Sistema(*host)->modoOnline);
    EXPECT_TRUE(Sistema(*client)->modoOnline);
    EXPECT_TRUE(Sistema(*host)->IsServer());
    EXPECT_FALSE(Sistema(*client)->IsServer());
}

TEST_F(NetFreight, AClientsTrailerIsSpawnedOwnedByItAndASecondJobReplacesTheFirst) {
    const Quaternion rot = glm::angleAxis(0.5f, Vector3(0, 1, 0));
    ClientCalls([&](SF& s) { s.SpawnTrailerServerRpc(0, Vector3(1, 2, 3), rot); });
    // Waits for both ends: the host's table entry and the copy that appears in the client's world.
    ASSERT_TRUE(StepAll(Peers(), [&] { return HostEntry(1) && Trailers(*client) == 1; }));
    net::NetworkObject* first = HostEntry(1);
    EXPECT_EQ(first->OwnerClientId(), 1u);
    EXPECT_TRUE(first->IsSpawned());
    EXPECT_EQ(first->transform().position(), Vector3(1, 2, 3));
    GameObject* copy = client->world().FindWithTag("Trailer");
    EXPECT_TRUE(copy->GetComponent<net::NetworkObject>()->IsOwner());

    // The Ref turns empty once the object is destroyed, which is what the test checks later. The
    // raw pointer `first` would dangle, so it is not used after the second request.
    Ref<net::NetworkObject> old = first;
    ClientCalls([&](SF& s) { s.SpawnTrailerServerRpc(0, Vector3(5, 2, 3), rot); });
    // The entry must exist and differ from the old one; a null entry in the middle of the swap
    // does not end the wait.
    ASSERT_TRUE(StepAll(Peers(), [&] { return HostEntry(1) && HostEntry(1) != old.get(); }));
    // Extra time for the old trailer's removal to reach the client, whose count is checked below.
    StepAll(
        Peers(), [] { return false; }, 0.3);
    EXPECT_FALSE(old) << "the first trailer was despawned and destroyed";
    EXPECT_EQ(Sistema(*host)->trailerPorCliente.size(), 1u);
    EXPECT_EQ(Trailers(*host), 1);
    EXPECT_EQ(Trailers(*client), 1);

    // The request names no player, so the host has to tell from the sender whose trailer to
    // remove.
    ClientCalls([](SF& s) { s.DespawnTrailerServerRpc(); });
    ASSERT_TRUE(StepAll(Peers(), [&] { return !HostEntry(1) && Trailers(*client) == 0; }));
    // HostEntry is also null for an entry with a dead object, so this checks that the entry itself
    // was erased.
    EXPECT_TRUE(Sistema(*host)->trailerPorCliente.empty());
}

TEST_F(NetFreight, InvalidRequestsAreRefusedWithWarnings) {
    // Three different refusals: 7 is past the three entries, -1 is below the list, and 1 is in
    // range but holds the null entry.
    ClientCalls([](SF& s) {
        s.SpawnTrailerServerRpc(7, Vector3(0), QuaternionIdentity());
        s.SpawnTrailerServerRpc(-1, Vector3(0), QuaternionIdentity());
        s.SpawnTrailerServerRpc(1, Vector3(0), QuaternionIdentity());
    });
    // The wait is on the message of the last request sent; the two index warnings are then
    // expected to be in the log already.
    ASSERT_TRUE(StepAll(Peers(), [] { return Log::Contains("Carga não encontrada!"); }));
    EXPECT_TRUE(Log::Contains("Carga index inválido: 7"));
    EXPECT_TRUE(Log::Contains("Carga index inválido: -1"));
    EXPECT_TRUE(Sistema(*host)->trailerPorCliente.empty());
    EXPECT_EQ(Trailers(*host), 0);
}

TEST_F(NetFreight, ATemplateWithoutNetworkObjectIsDestroyedWithAnError) {
    // Index 2 is Toras, whose template can be instantiated but not spawned online.
    ClientCalls([](SF& s) { s.SpawnTrailerServerRpc(2, Vector3(0), QuaternionIdentity()); });
    ASSERT_TRUE(StepAll(Peers(), [] { return Log::Contains("Toras"); }));
    StepAll(
        Peers(), [] { return false; }, 0.2);
    EXPECT_TRUE(Log::Contains("não tem o componente NetworkObject"));
    // The instance must not linger on the host as a purely local trailer.
    EXPECT_EQ(Trailers(*host), 0);
    EXPECT_TRUE(Sistema(*host)->trailerPorCliente.empty());
}

TEST_F(NetFreight, JobsOnHostAndClientSpawnAndRemoveTheirOwnTrailers) {
    // The offer is put together by hand, so the only depot can be origin and destination at once,
    // which GerarFretes would not produce.
    SF::Frete offer;
    offer.carga = Sistema(*host)->cargas[0];
    offer.destino = Sistema(*host)->pontosDeFrete[0];
    offer.recompensa = 100;
    host->world().MakeCurrent();
    Sistema(*host)->origemAtual = Sistema(*host)->pontosDeFrete[0];
    Sistema(*host)->SelecionarFrete(offer);
    // No step is taken in between: the host's own request takes effect within the call, while the
    // client's below has to be waited for.
    ASSERT_NE(HostEntry(0), nullptr);
    EXPECT_EQ(HostEntry(0)->transform().position(), Vector3(10, 1, 20));
    EXPECT_FALSE(Sistema(*host)->trailerInstanciado) << "online the trailer is a network object";

    client->world().MakeCurrent();
    // Created only in the client's world, as the client is the one that finishes a job here.
    client->world().CreateObject("Dinheiro")->AddComponent<DinheiroManager>();
    SistemaFrete* cs = Sistema(*client);
    SF::Frete clientOffer = offer;
    // The copy still points at the host's cargo and depot, so both are swapped for the client's
    // own objects at the same index.
    clientOffer.carga = cs->cargas[0];
    clientOffer.destino = cs->pontosDeFrete[0];
    cs->origemAtual = cs->pontosDeFrete[0];
    cs->SelecionarFrete(clientOffer);
    ASSERT_TRUE(StepAll(Peers(), [&] { return HostEntry(1) != nullptr; }));
    EXPECT_EQ(Sistema(*host)->trailerPorCliente.size(), 2u);

    client->world().MakeCurrent();
    client->Step();  // the ledger wakes
    // Arrival has to be reported before the job is finished; the save tests use the same order.
    cs->ChegouNoDestino();
    cs->FinalizarFrete();
    EXPECT_FALSE(cs->emFrete);
    // Finishing the job removes the trailer on the host without the test sending a despawn
    // request.
    ASSERT_TRUE(StepAll(Peers(), [&] { return !HostEntry(1); }));
    EXPECT_NE(HostEntry(0), nullptr) << "the host's own trailer stays";
}

}  // namespace
}  // namespace boleia

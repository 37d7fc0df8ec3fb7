// A host and a client in one process over loopback, with a small networked truck (two drive
// and four steer wheels under carriers, a vehicle controller driven by code) and a trailer
// (two wheels, legs, lamps, two load models) that the host spawns owned by either of them.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/log.h"
#include "platform/net/net_fixture.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_trailer.h"
#include "replication/BasicTruckSync.h"
#include "replication/CargaSyncAuto.h"
#include "replication/TrailerOwnershipColliders.h"
#include "truck/Luzes.h"

namespace boleia::test {

// Builds a small truck and trailer and runs two network peers in one process. SetUp registers both
// prefabs on both peers, starts the host, then the client, and waits for the connection. Spawn
// creates an object on the host and steps both peers until the client has its copy; tests then
// reach either copy through On with the shared id and let time pass with Run. Each wheel is a
// model under its own carrier, so the carrier's height and the model's own position or rotation
// can be set apart.
inline Transform* Wheel(GameObject& root, const std::string& name) {
    GameObject* carrier = root.world().CreateObject(name, &root.transform());
    GameObject* model = root.world().CreateObject("Model", &carrier->transform());
    return &model->transform();
}

inline Prefab SyncTruckPrefab() {
    return {"CaminhaoTeste", [](GameObject& root) {
                auto* rb = root.AddComponent<Rigidbody>();
                // The fixture lays no ground, so a body with gravity would fall away from where it
                // was spawned.
                rb->useGravity = false;
                root.AddComponent<BoxCollider>();
                auto* c = root.AddComponent<VehicleController>();
                c->externalInputs = true;
                root.AddComponent<net::NetworkObject>();
                root.AddComponent<net::OwnerNetworkTransform>();
                auto* s = root.AddComponent<BasicTruckSync>();
                // Two drive and four steer wheels make six heights, the drive wheels at 0 and 1
                // and the steer wheels at 2 to 5.
                for (int i = 0; i < 2; ++i)
                    s->driveWheels.push_back(Wheel(root, "Tracao" + std::to_string(i)));
                for (int i = 0; i < 4; ++i)
                    s->steerWheels.push_back(Wheel(root, "Direcao" + std::to_string(i)));
            }};
}

inline Prefab SyncTrailerPrefab() {
    return {"ReboqueTeste", [](GameObject& root) {
                auto* rb = root.AddComponent<Rigidbody>();
                rb->useGravity = false;
                root.AddComponent<BoxCollider>();
                root.AddComponent<net::NetworkObject>();
                root.AddComponent<net::OwnerNetworkTransform>();
                auto* t = root.AddComponent<VehicleTrailer>();
                GameObject* legs = root.world().CreateObject("Legs", &root.transform());
                t->legs = legs;
                auto* lamp = root.AddComponent<Luzes>();
                // The lamp starts out bound to the trailer; once the remote copy is coupled, the
                // trailer tests expect isTrailer cleared and the lamp tied to the truck.
                lamp->isTrailer = true;
                lamp->_TruckTrailer = t;
                auto* o = root.AddComponent<TrailerOwnershipColliders>();
                o->trailer = t;
                // Scripts in this list run on the owner's copy and are disabled on the others.
                o->enableScripts.push_back(t);
                for (int i = 0; i < 2; ++i)
                    o->rodas.push_back(Wheel(root, "Roda" + std::to_string(i)));
                auto* carga = root.AddComponent<CargaSyncAuto>();
                for (int i = 0; i < 2; ++i) {
                    GameObject* m =
                        root.world().CreateObject("Carga" + std::to_string(i), &root.transform());
                    // Exactly one model starts active, so the first load index is 0 and not -1.
                    m->SetActive(i == 0);
                    carga->objetosCarga.push_back(m);
                }
            }};
}

struct SyncPair : ::testing::Test {
    // Shared by both peers and declared before them, as SetUp passes it to each.
    uint16_t port = net::test::FreeUdpPort();
    std::unique_ptr<net::test::NetPeer> host, client;

    void SetUp() override {
        Log::Clear();
        host = std::make_unique<net::test::NetPeer>(port);
        client = std::make_unique<net::test::NetPeer>(port);
        // Both sides register the prefabs before either starts, because the client needs them to
        // build its copy of what the host spawns.
        for (auto* p : Peers()) {
            p->manager->AddNetworkPrefab(SyncTruckPrefab());
            p->manager->AddNetworkPrefab(SyncTrailerPrefab());
        }
        // Two worlds live in this process, so the one about to be used is made current before each
        // start or spawn.
        host->world().MakeCurrent();
        ASSERT_TRUE(host->manager->StartHost());
        client->world().MakeCurrent();
        ASSERT_TRUE(client->manager->StartClient());
        // StartClient only begins the connection; it completes while both peers are being stepped.
        ASSERT_TRUE(
            net::test::StepAll(Peers(), [&] { return client->manager->IsConnectedClient(); }));
    }
    std::vector<net::test::NetPeer*> Peers() { return {host.get(), client.get()}; }

    // Spawns `prefab` on the host owned by `owner`; returns its network id once the client has
    // its copy too.
    uint64_t Spawn(const Prefab& prefab, uint64_t owner, Vector3 at = Vector3(0, 1, 0)) {
        host->world().MakeCurrent();
        GameObject* o = host->world().Instantiate(prefab, at, QuaternionIdentity());
        auto* no = o->GetComponent<net::NetworkObject>();
        // The tests pass 0 for the host and 1 for the client.
        no->SpawnWithOwnership(owner);
        const uint64_t id = no->NetworkObjectId();
        net::test::StepAll(Peers(), [&] { return client->manager->GetSpawnedObject(id); });
        // A little more time after the copy appears, so both sides have run some updates before
        // the test looks at them.
        net::test::StepFor(Peers(), 0.1);
        return id;
    }
    template <class T>
    static T* On(net::test::NetPeer& p, uint64_t id) {
        // Gives null both for an unknown id and for an object without a T, so a caller must check
        // before dereferencing. The pointer belongs to that peer's world.
        net::NetworkObject* o = p.manager->GetSpawnedObject(id);
        return o ? o->GetComponent<T>() : nullptr;
    }
    void Run(double seconds) { net::test::StepFor(Peers(), seconds); }
};

}  // namespace boleia::test

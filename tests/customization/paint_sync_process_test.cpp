// Paint sync between processes: the host paints nothing, a client with two painted slots
// joins, and both the host and a third player who joins later see both pictures on that
// client's truck. Each peer is its own process on loopback; the pictures come from a local
// server started by the parent.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "customization/VehiclePaintSync.h"
#include "platform/core/log.h"
#include "platform/net/net_fixture.h"
#include "platform/render/texture.h"
#include "support/child_process.h"
#include "support/picture_server.h"

namespace boleia {
namespace {

namespace fs = std::filesystem;
using net::test::NetPeer;
using net::test::StepAll;

// The truck every process registers: two painted parts, slots "Cabine" (blank save name) and
// "Lateral" (save name "Bau_E").
Prefab PaintTruck() {
    return Prefab{
        "CaminhaoPintado", [](GameObject& root) {
            root.AddComponent<net::NetworkObject>();
            auto body = Material::Create();
            body->name = "Carroceria";
            auto* paint = root.AddComponent<VehiclePaintManager>();
            for (const char* part : {"PainelCabine", "PainelLateral"}) {
                GameObject* go = root.world().CreateObject(part, &root.transform());
                auto* r = go->AddComponent<MeshRenderer>();
                r->sharedMaterials = {body};
                paint->slots.push_back({part == std::string("PainelCabine") ? "Cabine" : "Lateral",
                                        part == std::string("PainelCabine") ? "" : "Bau_E",
                                        body,
                                        {r},
                                        nullptr});
            }
            root.AddComponent<VehiclePaintSync>()->paint = paint;
        }};
}

const fs::path Dir() {
    return test::EnvOr("BOLEIA_PAINT_DIR");
}
void Mark(const char* name) {
    std::ofstream(Dir() / name) << "1";
}
bool Marked(const char* name) {
    return fs::exists(Dir() / name);
}

// Both slots of the truck owned by `owner` carry a picture of the expected width.
bool Painted(NetPeer& p, uint64_t owner) {
    for (VehiclePaintSync* s : p.world().FindObjectsOfType<VehiclePaintSync>()) {
        if (!s->IsSpawned() || s->OwnerClientId() != owner || !s->paint) continue;
        int widths[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            const auto& m = s->paint->slots[size_t(i)].instancedMat;
            auto tex = m ? m->GetTexture("_BaseMap").texture : nullptr;
            widths[i] = tex ? tex->Width() : 0;
        }
        return widths[0] == 40 && widths[1] == 24;  // cab.png is 40 wide, side.png 24
    }
    return false;
}

std::unique_ptr<NetPeer> Peer() {
    auto p = std::make_unique<NetPeer>(uint16_t(std::stoi(test::EnvOr("BOLEIA_PAINT_PORT"))));
    p->world().MakeCurrent();
    p->manager->AddNetworkPrefab(PaintTruck());
    return p;
}

bool Connect(NetPeer& client) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        client.transport->ConnectTimeoutMs = 1000;
        if (!client.manager->StartClient()) return false;
        if (StepAll(
                {&client}, [&] { return client.manager->IsConnectedClient(); }, 2))
            return true;
        StepAll(
            {&client}, [&] { return !client.manager->IsListening(); }, 2);
    }
    return false;
}

TEST(PaintSyncChild, DISABLED_Host) {
    auto host = Peer();
    ASSERT_TRUE(host->manager->StartHost());
    size_t spawned = 0;
    // The host is the spawner: each client that connects gets its truck, owned by it.
    auto spawnNew = [&] {
        while (spawned < host->connected.size()) {
            GameObject* go = host->world().Instantiate(PaintTruck());
            go->GetComponent<net::NetworkObject>()->SpawnWithOwnership(host->connected[spawned++]);
        }
    };
    ASSERT_TRUE(StepAll(
        {host.get()},
        [&] {
            spawnNew();
            return Painted(*host, 1);
        },
        30))
        << "the painted client's truck never showed its paint on the host";
    EXPECT_EQ(VehiclePaintSync::savedSkins()[1].size(), 2u);
    EXPECT_EQ(VehiclePaintSync::savedSkins()[1]["Cabine"],
              test::EnvOr("BOLEIA_PAINT_URL") + "/p/cab.png");
    EXPECT_EQ(VehiclePaintSync::savedSkins()[1]["Bau_E"],
              test::EnvOr("BOLEIA_PAINT_URL") + "/p/side.png");
    // Another player's pictures never take the place of this device's own.
    const fs::path skins = host->t->dataDir() / "vehicle_skins";
    EXPECT_FALSE(fs::exists(skins / "SKIN_Cabine.png"));
    EXPECT_FALSE(fs::exists(skins / "SKIN_Bau_E.png"));
    EXPECT_EQ(std::distance(fs::directory_iterator(skins / "remote"), fs::directory_iterator()), 2);
    Mark("painted");
    ASSERT_TRUE(StepAll(
        {host.get()},
        [&] {
            spawnNew();
            return Marked("late_saw_it");
        },
        40))
        << "the late player never saw the paint";
    host->manager->Shutdown();
}

TEST(PaintSyncChild, DISABLED_Painted) {
    auto client = Peer();
    const std::string base = test::EnvOr("BOLEIA_PAINT_URL");
    client->t->store().SetString("SKIN_Cabine", base + "/p/cab.png");
    client->t->store().SetString("SKIN_Bau_E", base + "/p/side.png");
    ASSERT_TRUE(Connect(*client)) << "the host never answered";
    ASSERT_EQ(client->manager->LocalClientId(), 1u);
    ASSERT_TRUE(StepAll(
        {client.get()}, [&] { return Painted(*client, 1); }, 30));
    // Its own truck: its own cache, under the slots' save names.
    EXPECT_TRUE(fs::exists(client->t->dataDir() / "vehicle_skins" / "SKIN_Cabine.png"));
    EXPECT_TRUE(fs::exists(client->t->dataDir() / "vehicle_skins" / "SKIN_Bau_E.png"));
    ASSERT_TRUE(StepAll(
        {client.get()}, [&] { return !client->clientStopped.empty(); }, 60))
        << "the host never closed the room";
}

TEST(PaintSyncChild, DISABLED_Late) {
    auto client = Peer();
    ASSERT_TRUE(Connect(*client)) << "the host never answered";
    ASSERT_EQ(client->manager->LocalClientId(), 2u);
    ASSERT_TRUE(StepAll(
        {client.get()}, [&] { return Painted(*client, 1); }, 30))
        << "the replayed table never painted the first client's truck";
    // Its own truck has no paint: nobody painted it.
    for (VehiclePaintSync* s : client->world().FindObjectsOfType<VehiclePaintSync>()) {
        if (s->IsSpawned() && s->OwnerClientId() == 2) {
            EXPECT_FALSE(s->paint->slots[0].instancedMat);
        }
    }
    Mark("late_saw_it");
    StepAll(
        {client.get()}, [&] { return !client->clientStopped.empty(); }, 30);
}

TEST(PaintSyncProcesses, AClientWithTwoPaintedSlotsIsSeenByTheHostAndALateThirdPlayer) {
    test::PictureServer server;
    server.Put("cab.png", test::MakeTestPng(40, 20));
    server.Put("side.png", test::MakeTestPng(24, 12, 0x00FF00FF, 0xFFFF00FF));
    test::TempDir dir;
    const std::vector<std::string> env = {
        "BOLEIA_PAINT_DIR=" + dir.path().string(),
        "BOLEIA_PAINT_PORT=" + std::to_string(net::test::FreeUdpPort()),
        "BOLEIA_PAINT_URL=" + server.Url("")};
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    auto child = [&](const char* role) {
        return test::SpawnProcess(
            {self, std::string("--gtest_filter=PaintSyncChild.DISABLED_") + role,
             "--gtest_also_run_disabled_tests"},
            env);
    };
    pid_t host = child("Host");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pid_t painted = child("Painted");
    // The third player comes once the others are in and the paint is up.
    for (int i = 0; i < 600 && !fs::exists(dir.path() / "painted"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(fs::exists(dir.path() / "painted"));
    pid_t late = child("Late");
    ASSERT_TRUE(host > 0 && painted > 0 && late > 0);
    const int hostExit = test::WaitExit(host, 90), paintedExit = test::WaitExit(painted, 90),
              lateExit = test::WaitExit(late, 90);
    EXPECT_EQ(hostExit, 0);
    EXPECT_EQ(paintedExit, 0);
    EXPECT_EQ(lateExit, 0);
    EXPECT_GE(server.Hits("/p/cab.png"), 3);  // each device fetched it itself
}

}  // namespace
}  // namespace boleia

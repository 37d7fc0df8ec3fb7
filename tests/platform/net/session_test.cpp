// Host and two clients over real loopback sockets: ownership, calls, values, late joiners,
// scene loading and the ways a session ends.
#include <gtest/gtest.h>

#include "net_fixture.h"
#include "platform/core/log.h"
#include "platform/net/protocol.h"

namespace boleia::net::test {
namespace {

// Three peers on one direct loopback port, built but not started, so that each test chooses who
// starts and when.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log is shared by all peers in the process; clearing it keeps lines of an earlier
        // test out of the Contains checks.
        Log::Clear();
        port = FreeUdpPort();
        host = std::make_unique<NetPeer>(port);
        a = std::make_unique<NetPeer>(port);
        b = std::make_unique<NetPeer>(port);
    }
    std::vector<NetPeer*> All() { return {host.get(), a.get(), b.get()}; }

    // `a` is connected before `b` starts, which fixes their ids at 1 and 2. The tests use those
    // numbers as owners and senders.
    void StartAll() {
        ASSERT_TRUE(host->manager->StartHost());
        ASSERT_TRUE(a->manager->StartClient());
        ASSERT_TRUE(StepAll(All(), [&] { return a->manager->IsConnectedClient(); }));
        ASSERT_TRUE(b->manager->StartClient());
        ASSERT_TRUE(StepAll(All(), [&] { return b->manager->IsConnectedClient(); }));
    }

    // The server spawns a truck owned by `owner` and waits until every client has it.
    uint64_t SpawnTruck(uint64_t owner, bool destroyWithScene = false) {
        // The object is created in the current world's context, and the previous caller may have
        // left a client's world current.
        host->world().MakeCurrent();
        GameObject* go =
            host->world().Instantiate(TruckPrefab(), Vector3(1, 2, 3), QuaternionIdentity());
        auto* o = go->GetComponent<NetworkObject>();
        o->SpawnWithOwnership(owner, destroyWithScene);
        uint64_t id = o->NetworkObjectId();
        // Only the clients are polled, as the host's copy exists from the spawn itself.
        EXPECT_TRUE(StepAll(All(), [&] { return a->Truck(id) && b->Truck(id); }));
        return id;
    }

    uint16_t port = 0;
    std::unique_ptr<NetPeer> host, a, b;
};

TEST_F(SessionTest, HostAndClientsGetIdsEventsAndOwnershipFlags) {
    StartAll();
    EXPECT_TRUE(host->manager->IsHost());
    EXPECT_TRUE(host->manager->IsServer());
    EXPECT_TRUE(host->manager->IsClient());
    EXPECT_EQ(host->manager->LocalClientId(), 0u);
    EXPECT_EQ(a->manager->LocalClientId(), 1u);
    EXPECT_EQ(b->manager->LocalClientId(), 2u);
    EXPECT_FALSE(a->manager->IsServer());
    EXPECT_TRUE(a->manager->IsClient());
    EXPECT_EQ(host->manager->ConnectedClientsIds(), (std::vector<uint64_t>{0, 1, 2}));
    // The host hears of itself as client 0 and then of each joiner, while a client hears only of
    // its own connection: `a` is not told about `b`.
    EXPECT_EQ(host->connected, (std::vector<uint64_t>{0, 1, 2}));
    EXPECT_EQ(a->connected, (std::vector<uint64_t>{1}));
    // A host is server and client in one, so both start events fire on it, once each.
    EXPECT_EQ(host->serverStarted, 1);
    EXPECT_EQ(host->clientStarted, 1);
    EXPECT_EQ(a->clientStarted, 1);

    uint64_t id = SpawnTruck(1);
    for (NetPeer* p : All()) {
        TestTruck* t = p->Truck(id);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->OwnerClientId(), 1u);
        EXPECT_EQ(t->IsOwner(), p == a.get());
        EXPECT_TRUE(t->IsSpawned());
        EXPECT_EQ(t->spawns, 1);
        // Nothing has moved the truck since Instantiate, so the clients can only have this
        // position from the spawn.
        EXPECT_EQ(t->transform().position(), Vector3(1, 2, 3));
        EXPECT_EQ(p->manager->SpawnedObjectsList().size(), 1u);
    }
    EXPECT_EQ(a->Truck(id)->gameObject().name, "Truck(Clone)");
}

TEST_F(SessionTest, OwnershipRequiredCallIsRefusedFromANonOwner) {
    StartAll();
    uint64_t id = SpawnTruck(1);
    // Kept for the whole test, which is fine because this truck is never despawned.
    TestTruck* onHost = host->Truck(id);

    a->world().MakeCurrent();
    a->Truck(id)->PingServerRpc(11);  // the owner
    b->world().MakeCurrent();
    b->Truck(id)->PingServerRpc(22);  // refused before it leaves
    // Checked before any peer is stepped, so the refusal must come from the call itself on `b`.
    EXPECT_TRUE(Log::Contains("Only the owner can invoke a ServerRpc that requires ownership!"));

    // A forged call straight on the wire meets the server's own check.
    Log::Clear();
    // Built by hand because PingServerRpc on `b` would stop the call locally. The argument 33 is
    // used nowhere else, so it would stand out in `pings` if it got through.
    Bytes body = proto::Encode(proto::RpcHeader{{id, 0}, 0});
    ByteWriter(body).VarI64(33);
    Bytes packet;
    ByteWriter w(packet);
    // The message is laid out as a type byte, the body's length as a varint, then the body.
    w.U8(uint8_t(proto::MessageType::ServerRpc));
    w.VarU64(body.size());
    w.Raw(body.data(), body.size());
    b->manager->SendRawForTesting(0, packet);

    ASSERT_TRUE(StepAll(All(), [&] { return !onHost->pings.empty(); }));
    // The accepted ping may arrive before the forged one, so the extra time gives a second entry
    // the chance to show up before the count is checked.
    StepFor(All(), 0.3);
    ASSERT_EQ(onHost->pings.size(), 1u);
    EXPECT_EQ(onHost->pings[0], (std::pair<int, uint64_t>{11, 1}));
    // The log was cleared after the local refusal on `b`, so this line can only come from the
    // server's check.
    EXPECT_TRUE(Log::Contains("Only the owner can invoke a ServerRpc that requires ownership!"));
    // The sender id travels with the value the server wrote, not in any argument.
    EXPECT_TRUE(StepAll(All(), [&] { return b->Truck(id)->lastSender.Value() == 1; }));
}

TEST_F(SessionTest, CallsWithoutOwnershipAndAddressedClientCalls) {
    StartAll();
    uint64_t id = SpawnTruck(1);
    b->world().MakeCurrent();
    b->Truck(id)->ChatServerRpc("olá");  // any client may send it
    // The host is a client too, so the echo is expected on all three peers.
    ASSERT_TRUE(StepAll(All(), [&] {
        return a->Truck(id)->echoes.size() == 1 && host->Truck(id)->echoes.size() == 1 &&
               b->Truck(id)->echoes.size() == 1;
    }));
    EXPECT_EQ(a->Truck(id)->echoes[0], "olá@2");

    host->world().MakeCurrent();
    // Addressed to client 2 alone. The trailing 0 is an ordinary argument, the sender to print, so
    // `b` records "só b@0".
    host->Truck(id)->EchoClientRpc.Send(ClientRpcParams::To({2}), "só b", 0);
    host->Truck(id)->HeightsClientRpc(std::nullopt);
    host->Truck(id)->HeightsClientRpc(std::vector<float>{0.5f, -1.25f});
    // The height calls go to everyone and were sent after the addressed echo; the further 0.2 s
    // leaves time for a stray copy of that echo to appear.
    ASSERT_TRUE(StepAll(All(), [&] { return a->Truck(id)->heights.size() == 2; }));
    StepFor(All(), 0.2);
    EXPECT_EQ(b->Truck(id)->echoes.back(), "só b@0");
    // Still the one echo from the chat: the addressed call reached neither `a` nor the host.
    EXPECT_EQ(a->Truck(id)->echoes.size(), 1u);
    EXPECT_EQ(host->Truck(id)->echoes.size(), 1u);
    EXPECT_FALSE(a->Truck(id)->heights[0].has_value());
    EXPECT_EQ(*a->Truck(id)->heights[1], (std::vector<float>{0.5f, -1.25f}));
}

TEST_F(SessionTest, ValuesFollowTheirPermissions) {
    StartAll();
    uint64_t id = SpawnTruck(1);

    a->world().MakeCurrent();
    a->Truck(id)->score = 42;  // owner-written
    a->Truck(id)->playerName = FixedString32Bytes("Zé das Couves com um nome bem comprido");
    b->world().MakeCurrent();
    // Cleared so that the refusal found below belongs to the next write.
    Log::Clear();
    b->Truck(id)->score = 99;  // not the owner: refused
    EXPECT_TRUE(Log::Contains("not allowed to write to this NetworkVariable"));
    // A refused write leaves the local copy alone too, so `b` still shows the initial 5.
    EXPECT_EQ(b->Truck(id)->score.Value(), 5);
    host->world().MakeCurrent();
    host->Truck(id)->serverValue = 2.5f;
    host->Truck(id)->secret = 13;  // read by the owner (and the server) only
    host->Truck(id)->score = 1;    // the server may not write the owner's value either

    // Waits for values in both directions: the score from its owner to the others, and serverValue
    // and secret from the host to the owner.
    ASSERT_TRUE(StepAll(All(), [&] {
        return b->Truck(id)->score.Value() == 42 && host->Truck(id)->score.Value() == 42 &&
               a->Truck(id)->serverValue.Value() == 2.5f && a->Truck(id)->secret.Value() == 13;
    }));
    // Time for the secret to reach `b` wrongly, before the check that it did not.
    StepFor(All(), 0.2);
    EXPECT_EQ(b->Truck(id)->secret.Value(), 7);
    EXPECT_EQ(b->Truck(id)->serverValue.Value(), 2.5f);
    // A single step from 5 to 42: neither the 99 tried on `b` nor the 1 tried on the host ever
    // became a change.
    EXPECT_EQ(b->Truck(id)->scoreChanges, (std::vector<std::pair<int, int>>{{5, 42}}));
    EXPECT_EQ(a->Truck(id)->scoreChanges, (std::vector<std::pair<int, int>>{{5, 42}}));
    // The long name is cut to the type's capacity, so "bem comprido" survives only as "be".
    std::string name = b->Truck(id)->playerName.Value().str();
    EXPECT_LE(name.size(), 29u);
    EXPECT_EQ(name, "Zé das Couves com um nome be");  // 29 bytes: "é" takes two
}

TEST_F(SessionTest, LateJoinerGetsObjectsWithCurrentValues) {
    ASSERT_TRUE(host->manager->StartHost());
    ASSERT_TRUE(a->manager->StartClient());
    ASSERT_TRUE(StepAll(All(), [&] { return a->manager->IsConnectedClient(); }));
    host->world().MakeCurrent();
    GameObject* go = host->world().Instantiate(TruckPrefab());
    auto* o = go->GetComponent<NetworkObject>();
    o->SpawnWithOwnership(1);
    uint64_t id = o->NetworkObjectId();
    ASSERT_TRUE(StepAll(All(), [&] { return a->Truck(id) != nullptr; }));
    a->world().MakeCurrent();
    a->Truck(id)->score = 77;
    host->world().MakeCurrent();
    host->Truck(id)->secret = 3;
    // The host must hold 77 before `b` joins; otherwise the value could reach `b` as a later
    // change and not with the spawn.
    ASSERT_TRUE(StepAll(All(), [&] { return host->Truck(id)->score.Value() == 77; }));

    ASSERT_TRUE(b->manager->StartClient());
    ASSERT_TRUE(StepAll(All(), [&] { return b->manager->IsConnectedClient(); }));
    // No further wait: once a client counts as connected, it must already have the objects.
    ASSERT_NE(b->Truck(id), nullptr);
    EXPECT_EQ(b->Truck(id)->score.Value(), 77);
    EXPECT_EQ(b->Truck(id)->secret.Value(), 7);  // owner-read: not for b
    // The 77 came as the starting state of the copy, so no change from 5 to 77 is announced.
    EXPECT_TRUE(b->Truck(id)->scoreChanges.empty());
    EXPECT_EQ(b->Truck(id)->OwnerClientId(), 1u);
}

TEST_F(SessionTest, NetworkedSceneLoadTakesClientsAlong) {
    StartAll();
    // The two trucks differ in destroyWithScene: the first must survive the load and the second
    // must go with the old scene.
    uint64_t kept = SpawnTruck(1, false);
    uint64_t dropped = SpawnTruck(2, true);
    host->world().MakeCurrent();
    // Lower case on purpose: the scene is registered as "Online", and the load has to find it and
    // report the registered spelling.
    ASSERT_TRUE(host->manager->SceneManager().LoadScene("online"));
    // Two objects are left on each peer: the kept truck and the scene's own counter. The dropped
    // truck would make three.
    ASSERT_TRUE(StepAll(All(), [&] {
        for (NetPeer* p : All())
            if (p->world().activeScene().name != "Online" ||
                p->manager->SpawnedObjectsList().size() != 2)
                return false;
        return true;
    }));
    for (NetPeer* p : All()) {
        EXPECT_NE(p->Truck(kept), nullptr);
        EXPECT_EQ(p->Truck(dropped), nullptr);
        // The scene's object was spawned after the kept truck and is expected at the end of the
        // list.
        NetworkObject* scene = p->manager->SpawnedObjectsList().back();
        EXPECT_TRUE(scene->IsSceneObject());
        EXPECT_EQ(scene->gameObject().name, "SceneCounter");
        EXPECT_TRUE(scene->IsOwnedByServer());
    }
    // A client joining now loads the server's scene first.
    NetPeer late(port);
    ASSERT_TRUE(late.manager->StartClient());
    // All() knows only the fixture's three peers, so the fourth needs a list of its own to be
    // stepped.
    std::vector<NetPeer*> four = {host.get(), a.get(), b.get(), &late};
    ASSERT_TRUE(StepAll(four, [&] { return late.manager->IsConnectedClient(); }));
    // Read straight after connecting, with no extra wait: the scene and its objects must be in
    // place by then.
    EXPECT_EQ(late.world().activeScene().name, "Online");
    EXPECT_EQ(late.manager->SpawnedObjectsList().size(), 2u);
}

TEST_F(SessionTest, ClientDisconnectDespawnsItsObjectsOnTheServer) {
    StartAll();
    uint64_t id = SpawnTruck(2);
    b->world().MakeCurrent();
    b->manager->Shutdown();
    // Shutdown takes effect before it returns: the event has fired and the truck is gone without a
    // step. The flag is false because `b` was not a host.
    EXPECT_EQ(b->clientStopped, (std::vector<bool>{false}));
    EXPECT_EQ(b->Truck(id), nullptr);
    // The host learns of the departure over the network, so this one needs stepping.
    ASSERT_TRUE(StepAll(All(), [&] { return !host->disconnected.empty(); }));
    EXPECT_EQ(host->disconnected, (std::vector<uint64_t>{2}));
    // The host despawns what client 2 owned, and that despawn has to travel on to `a`.
    EXPECT_TRUE(StepAll(All(), [&] { return a->Truck(id) == nullptr; }));
    EXPECT_EQ(host->manager->ConnectedClientsIds(), (std::vector<uint64_t>{0, 1}));
}

TEST_F(SessionTest, HostShutdownGivesClientsDisconnectZeroAndClientStopped) {
    StartAll();
    uint64_t id = SpawnTruck(1);
    host->world().MakeCurrent();
    host->manager->Shutdown();
    // A stopping host raises both events, each with true, and does so within Shutdown.
    EXPECT_EQ(host->serverStopped, (std::vector<bool>{true}));
    EXPECT_EQ(host->clientStopped, (std::vector<bool>{true}));
    ASSERT_TRUE(
        StepAll(All(), [&] { return !a->clientStopped.empty() && !b->clientStopped.empty(); }));
    EXPECT_EQ(a->disconnected, (std::vector<uint64_t>{0}));
    EXPECT_EQ(b->disconnected, (std::vector<uint64_t>{0}));
    // False marks a plain client, in contrast to the host's true above.
    EXPECT_EQ(a->clientStopped, (std::vector<bool>{false}));
    EXPECT_FALSE(a->manager->IsListening());
    EXPECT_EQ(a->manager->LocalClient(), nullptr);
    EXPECT_EQ(a->Truck(id), nullptr);
}

TEST_F(SessionTest, TransformsReachEveryCopy) {
    StartAll();
    uint64_t id = SpawnTruck(1);
    host->world().MakeCurrent();
    // The truck belongs to client 1, yet the host moves it: its transform follows the server, not
    // the owner.
    host->Truck(id)->transform().SetPosition(Vector3(10, 0, -4));
    host->Truck(id)->transform().SetEulerAngles(Vector3(0, 90, 0));
    // Compares with a small tolerance, since a position that has been sent and applied need not
    // match to the last bit.
    auto near = [](Vector3 x, Vector3 y) { return glm::length(x - y) < 1e-3f; };
    ASSERT_TRUE(StepAll(All(), [&] {
        return near(a->Truck(id)->transform().position(), Vector3(10, 0, -4)) &&
               near(b->Truck(id)->transform().position(), Vector3(10, 0, -4));
    }));
    EXPECT_NEAR(a->Truck(id)->transform().eulerAngles().y, 90, 0.05);

    // Owner authority: a walker moved by its owner reaches the host and the other client.
    host->world().MakeCurrent();
    GameObject* go = host->world().Instantiate(OwnerMovedPrefab());
    auto* o = go->GetComponent<NetworkObject>();
    o->SpawnWithOwnership(2);
    uint64_t w = o->NetworkObjectId();
    // The walker carries no TestTruck, so it is looked up through the manager and not with
    // Truck().
    auto copy = [&](NetPeer& p) { return p.manager->GetSpawnedObject(w); };
    ASSERT_TRUE(StepAll(All(), [&] { return copy(*a) && copy(*b); }));
    b->world().MakeCurrent();
    // `b` is client 2, the walker's owner, so its move must pass through the host to reach `a`.
    copy(*b)->transform().SetPosition(Vector3(-3, 1, 8));
    ASSERT_TRUE(StepAll(All(), [&] {
        return near(copy(*a)->transform().position(), Vector3(-3, 1, 8)) &&
               near(copy(*host)->transform().position(), Vector3(-3, 1, 8));
    }));
    // A copy without authority moving it does not move the others.
    a->world().MakeCurrent();
    copy(*a)->transform().SetPosition(Vector3(50, 0, 0));
    // Long enough for the move made on `a` to reach the host, if it were sent at all.
    StepFor(All(), 0.3);
    EXPECT_TRUE(near(copy(*host)->transform().position(), Vector3(-3, 1, 8)));
}

TEST_F(SessionTest, PeerSendingGarbageIsDropped) {
    StartAll();
    uint64_t id = SpawnTruck(1);
    // Sent three times because the server drops a client for too many malformed messages, as the
    // log line below says.
    for (int i = 0; i < 3; ++i)
        b->manager->SendRawForTesting(0, Bytes{0x14, 0x7f, 0x01, 0x02});  // length past the end
    ASSERT_TRUE(StepAll(All(), [&] { return !host->disconnected.empty(); }));
    EXPECT_EQ(host->disconnected, (std::vector<uint64_t>{2}));
    EXPECT_TRUE(Log::Contains("[NET] Dropping client 2: too many malformed messages"));
    // The dropped client must notice as well and stop by itself; no one calls Shutdown on it.
    ASSERT_TRUE(StepAll(All(), [&] { return !b->manager->IsListening(); }));
    // The others carry on.
    a->world().MakeCurrent();
    // A normal call from the remaining client shows that the server still handles messages after
    // the drop.
    a->Truck(id)->PingServerRpc(5);
    EXPECT_TRUE(StepAll(All(), [&] { return host->Truck(id)->pings.size() == 1; }));
}

TEST(SessionStart, ClientWithoutAServerGivesUp) {
    NetPeer client(FreeUdpPort());
    // Shortened to 1.2 seconds so that giving up fits well inside the 6 seconds waited below.
    client.transport->ConnectTimeoutMs = 1200;
    ASSERT_TRUE(client.manager->StartClient());
    EXPECT_TRUE(StepAll(
        {&client}, [&] { return !client.clientStopped.empty(); }, 6));
    // The client was never connected, yet it reports the loss of server 0 just as after a broken
    // session, so one handler can serve both cases.
    EXPECT_EQ(client.disconnected, (std::vector<uint64_t>{0}));
    EXPECT_FALSE(client.manager->IsListening());
}

TEST(SessionStart, HostOnABusyPortDoesNotStart) {
    uint16_t port = FreeUdpPort();
    // Building two peers on one port is no conflict, because the port is taken only when a host
    // starts.
    NetPeer first(port), second(port);
    ASSERT_TRUE(first.manager->StartHost());
    // The failure is known at once from the return value, and the manager must not be left
    // listening.
    EXPECT_FALSE(second.manager->StartHost());
    EXPECT_FALSE(second.manager->IsListening());
    EXPECT_TRUE(Log::Contains("[TRANSPORT] Start failed"));
}

}  // namespace
}  // namespace boleia::net::test

// Interest by distance: a client hears objects far from everything it owns less often, each
// catch-up brings its copy fully up to date, an object that comes near is up to date on the
// next tick, and spawns, despawns and calls are never held back.
#include <gtest/gtest.h>

#include <cmath>

#include "net_fixture.h"
#include "platform/net/transform_codec.h"

namespace boleia::net::test {
namespace {

using namespace codec;

// A reader that misses updates and then gets a resync decodes the deltas after it exactly,
// steps included; a resync without the absolute flag is malformed.
TEST(TransformCodec, ResyncAfterMissedUpdatesKeepsTheDeltasExact) {
    Baseline writer, reader;
    for (int i = 1; i <= 30; ++i) {
        int64_t q[kAxes] = {i * 417, 3, i * i * -9, 0, WrapTurn(i * 700), 0, 1000, 1000, 1000};
        Bytes update;
        ByteWriter w(update);
        WriteDelta(w, writer, q, 0x1 | 0x4 | 0x10);
        // The reader hears the first five, then only a resync at 12, then everything.
        if (i > 5 && i < 12) continue;
        if (i == 12) {
            update.clear();
            ByteWriter rw(update);
            WriteResync(rw, writer);
        }
        ByteReader r(update.data(), update.size());
        ASSERT_TRUE(ReadUpdate(r, reader, nullptr)) << i;
        ASSERT_TRUE(r.AtEnd());
        for (uint32_t k = 0; k < kAxes; ++k) {
            ASSERT_EQ(reader.q[k], writer.q[k]) << "update " << i << " axis " << k;
            ASSERT_EQ(reader.step[k], writer.step[k]) << "update " << i << " axis " << k;
        }
    }
    const Bytes stepsAlone = {0x81, 0x10, 0x02, 0x02};  // axis 0 with its step, not absolute
    Baseline copy = reader;
    ByteReader r(stepsAlone.data(), stepsAlone.size());
    EXPECT_FALSE(ReadUpdate(r, copy, nullptr));
    EXPECT_EQ(copy.q[0], reader.q[0]);
}

constexpr uint32_t kInterval = 5;
const Vector3 kFar(1000, 0, 0);

class InterestSession : public ::testing::Test {
protected:
    void SetUp() override {
        port = FreeUdpPort();
        host = std::make_unique<NetPeer>(port);
        a = std::make_unique<NetPeer>(port);
        b = std::make_unique<NetPeer>(port);
        host->manager->networkConfig.FarSendInterval = kInterval;
        ASSERT_TRUE(host->manager->StartHost());
        ASSERT_TRUE(a->manager->StartClient());
        ASSERT_TRUE(StepAll(All(), [&] { return a->manager->IsConnectedClient(); }));
        ASSERT_TRUE(b->manager->StartClient());
        ASSERT_TRUE(StepAll(All(), [&] { return b->manager->IsConnectedClient(); }));
        // a stands at the origin; b is a kilometre away.
        walkerA = Spawn(OwnerMovedPrefab(), a->manager->LocalClientId(), Vector3(0));
        walkerB = Spawn(OwnerMovedPrefab(), b->manager->LocalClientId(), kFar);
    }
    std::vector<NetPeer*> All() { return {host.get(), a.get(), b.get()}; }
    std::vector<NetPeer*> Clients() { return {a.get(), b.get()}; }
    uint64_t Spawn(const Prefab& prefab, uint64_t owner, const Vector3& at) {
        host->world().MakeCurrent();
        GameObject* go = host->world().Instantiate(prefab);
        go->transform().SetPosition(at);
        auto* o = go->GetComponent<NetworkObject>();
        o->SpawnWithOwnership(owner);
        const uint64_t id = o->NetworkObjectId();
        EXPECT_TRUE(StepAll(All(), [&] { return Copy(*a, id) && Copy(*b, id); }));
        for (NetPeer* p : Clients())
            if (auto* t = Copy(*p, id)->GetComponent<NetworkTransform>()) t->Interpolate = false;
        return id;
    }
    static NetworkObject* Copy(NetPeer& p, uint64_t id) { return p.manager->GetSpawnedObject(id); }
    static Vector3 Where(NetPeer& p, uint64_t id) { return Copy(p, id)->transform().position(); }
    // Steps the host until its next network tick, then only the clients, until `done`.
    template <class F>
    bool OneHostTick(F&& done, double seconds = 2) {
        const size_t ticks = host->manager->TickMilliseconds().size();
        for (int f = 0; f < 10 && host->manager->TickMilliseconds().size() == ticks; ++f)
            host->Step();
        return StepAll(Clients(), done, seconds);
    }
    uint16_t port = 0;
    std::unique_ptr<NetPeer> host, a, b;
    uint64_t walkerA = 0, walkerB = 0;
};

// The host's truck drives beside b's walker, far from a's: b hears every tick, a every
// kInterval-th; once they stop, both copies end exactly on the authority's state, values too.
TEST_F(InterestSession, FarCopiesHearLessOftenAndEndUpToDate) {
    const uint64_t truck = Spawn(TruckPrefab(), 0, kFar + Vector3(0, 0, 5));
    host->world().MakeCurrent();
    GameObject& t = Copy(*host, truck)->gameObject();
    TestTruck* hostTruck = t.GetComponent<TestTruck>();
    int aMoves = 0, aValues = 0, bValues = 0;
    a->Truck(truck)->serverValue.OnValueChanged.Subscribe(a.get(),
                                                          [&](float, float) { ++aValues; });
    b->Truck(truck)->serverValue.OnValueChanged.Subscribe(b.get(),
                                                          [&](float, float) { ++bValues; });
    Vector3 aLast = Where(*a, truck), aWalkerB = Where(*a, walkerB);
    int aWalkerMoves = 0;
    const int ticks = 40;
    for (int tick = 1; tick <= ticks; ++tick) {
        host->world().MakeCurrent();
        t.transform().SetPosition(t.transform().position() + Vector3(0.25f, 0, 0.05f));
        hostTruck->serverValue = float(tick);
        b->world().MakeCurrent();
        GameObject& wb = Copy(*b, walkerB)->gameObject();
        wb.transform().SetPosition(wb.transform().position() + Vector3(0, 0, 0.2f));
        b->Step();
        const Vector3 now = t.transform().position();
        // b is near: every tick brings its copy to the host's.
        ASSERT_TRUE(OneHostTick([&] { return glm::length(Where(*b, truck) - now) < 2e-3f; }))
            << "tick " << tick;
        if (Where(*a, truck) != aLast) ++aMoves, aLast = Where(*a, truck);
        if (Where(*a, walkerB) != aWalkerB) ++aWalkerMoves, aWalkerB = Where(*a, walkerB);
    }
    const int most = ticks / int(kInterval) + 2;
    EXPECT_GE(aMoves, 2);
    EXPECT_LE(aMoves, most);
    EXPECT_GE(aWalkerMoves, 2);  // b's walker comes through the host: the relayed path
    EXPECT_LE(aWalkerMoves, most);
    EXPECT_GE(bValues, ticks - 2);
    EXPECT_GE(aValues, 2);
    EXPECT_LE(aValues, most);
    // Standing still: within one interval every copy is exactly where the authority is.
    for (uint32_t i = 0; i < 2 * kInterval; ++i) {
        b->Step();
        OneHostTick([] { return false; }, 0.02);
    }
    ASSERT_TRUE(StepAll(Clients(), [&] {
        return glm::length(Where(*a, truck) - t.transform().position()) < 2e-3f &&
               glm::length(Where(*a, walkerB) - Where(*b, walkerB)) < 2e-3f &&
               a->Truck(truck)->serverValue.Value() == float(ticks);
    }));
    // Coming near a: the very next tick brings it, and every tick after.
    for (int tick = 0; tick < 4; ++tick) {
        host->world().MakeCurrent();
        t.transform().SetPosition(Vector3(3.f + float(tick), 0, 2));
        const Vector3 now = t.transform().position();
        ASSERT_TRUE(OneHostTick([&] { return glm::length(Where(*a, truck) - now) < 2e-3f; }))
            << "tick " << tick << " after coming near";
    }
}

// Far from a, a spawn, a call and a despawn each reach it on the tick they are made.
TEST_F(InterestSession, SpawnsCallsAndDespawnsAreNeverHeldBack) {
    host->world().MakeCurrent();
    GameObject* go = host->world().Instantiate(TruckPrefab());
    go->transform().SetPosition(kFar + Vector3(10, 0, 0));
    auto* o = go->GetComponent<NetworkObject>();
    o->Spawn();
    const uint64_t id = o->NetworkObjectId();
    ASSERT_TRUE(OneHostTick([&] { return Copy(*a, id) != nullptr; }));
    EXPECT_LT(glm::length(Where(*a, id) - go->transform().position()), 2e-3f);
    host->world().MakeCurrent();
    go->GetComponent<TestTruck>()->EchoClientRpc("buzina", 7);
    ASSERT_TRUE(OneHostTick([&] { return !a->Truck(id)->echoes.empty(); }));
    EXPECT_EQ(a->Truck(id)->echoes.front(), "buzina@7");
    host->world().MakeCurrent();
    o->Despawn();
    ASSERT_TRUE(OneHostTick([&] { return Copy(*a, id) == nullptr; }));
}

}  // namespace
}  // namespace boleia::net::test

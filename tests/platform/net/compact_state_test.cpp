// The compact forms of a tick's traffic: transform updates coded against a shared baseline,
// repeated calls, call patterns replayed from history, and float send thresholds.
#include <gtest/gtest.h>

#include "net_fixture.h"
#include "platform/core/log.h"
#include "platform/net/protocol.h"
#include "platform/net/transform_codec.h"

namespace boleia::net::test {
namespace {

using namespace codec;

// [SECTION] Transform codec

// The writer and a reader that sees every update hold the same baseline, within one quantum
// of where the object really is, whatever the path.
TEST(TransformCodec, ReaderFollowsTheWriterAlongAPath) {
    struct Case {
        const char* name;
        float dx, dyaw;  // per update
        int steps;
    };
    const Case cases[] = {
        {"steady", 0.5f, 0.1f, 40},
        {"fast turn across north", 3.f, 7.3f, 80},
        {"backwards", -0.25f, -2.f, 60},
        {"still", 0.f, 0.f, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Baseline writer, reader;
        float x = 100.f, yaw = 355.f;
        for (int i = 0; i < c.steps; ++i) {
            x += c.dx * (1 + 0.1f * float(i % 3));  // not quite steady
            yaw = std::fmod(yaw + c.dyaw + 360.f, 360.f);
            int64_t q[kAxes] = {Quantise(0, x), 0, 0, 0, Quantise(4, yaw), 0, 1000, 1000, 1000};
            Bytes update;
            ByteWriter w(update);
            if (i == 0)
                WriteAbsolute(w, writer, q, false);
            else
                WriteDelta(w, writer, q, 0x1 | 0x10);
            ByteReader r(update.data(), update.size());
            ASSERT_TRUE(ReadUpdate(r, reader, nullptr));
            ASSERT_TRUE(r.AtEnd());
            for (uint32_t k = 0; k < kAxes; ++k) ASSERT_EQ(reader.q[k], writer.q[k]);
            EXPECT_NEAR(Dequantise(0, reader.q[0]), x, 0.0006);
            const float dyaw = std::fmod(Dequantise(4, reader.q[4]) - yaw + 540.f, 360.f) - 180.f;
            EXPECT_NEAR(dyaw, 0, 0.006);
        }
    }
}

TEST(TransformCodec, SteadyMotionCostsOneByteAnAxis) {
    Baseline writer;
    Bytes update;
    for (int i = 1; i <= 5; ++i) {
        int64_t q[kAxes] = {i * 333, 0, i * -250, 0, 0, 0, 1000, 1000, 1000};
        update.clear();
        ByteWriter w(update);
        WriteDelta(w, writer, q, 0x5);
    }
    EXPECT_EQ(update.size(), 3u);  // flags and two axes
}

TEST(TransformCodec, MalformedUpdatesLeaveTheBaselineAlone) {
    Baseline base;
    base.q[0] = 5;
    base.step[0] = kLimit;
    const std::vector<Bytes> bad = {
        {},                  // nothing
        {0x81, 0x10},        // a flag beyond the known ones
        {0x01},              // an axis announced, not there
        {0x80, 0x08, 0x00},  // absolute with only some axes
        {0x01, 0x02},        // the step would pass the limit
        {0x01, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01},  // huge value
    };
    for (const Bytes& b : bad) {
        Baseline copy = base;
        ByteReader r(b.data(), b.size());
        EXPECT_FALSE(ReadUpdate(r, copy, nullptr)) << b.size();
        EXPECT_EQ(copy.q[0], 5);
        EXPECT_EQ(copy.step[0], kLimit);
    }
}

// [SECTION] In a session

class CompactSession : public ::testing::Test {
protected:
    void SetUp() override {
        port = FreeUdpPort();
        host = std::make_unique<NetPeer>(port);
        a = std::make_unique<NetPeer>(port);
        ASSERT_TRUE(host->manager->StartHost());
        ASSERT_TRUE(a->manager->StartClient());
        ASSERT_TRUE(StepAll(All(), [&] { return a->manager->IsConnectedClient(); }));
    }
    std::vector<NetPeer*> All() { return {host.get(), a.get()}; }
    uint64_t Spawn(uint64_t owner) {
        host->world().MakeCurrent();
        auto* o = host->world().Instantiate(TruckPrefab())->GetComponent<NetworkObject>();
        o->SpawnWithOwnership(owner);
        uint64_t id = o->NetworkObjectId();
        EXPECT_TRUE(StepAll(All(), [&] { return a->Truck(id) != nullptr; }));
        return id;
    }
    uint16_t port = 0;
    std::unique_ptr<NetPeer> host, a;
};

// Calls of two objects, interleaved, many the same as before and some not, over many
// frames: each arrives once, in order, with its own arguments.
TEST_F(CompactSession, RepeatedAndReplayedCallsArriveInOrderWithTheirArguments) {
    const uint64_t one = Spawn(1), two = Spawn(1);
    std::vector<std::vector<float>> sentOne, sentTwo;
    host->world().MakeCurrent();
    for (int frame = 0; frame < 90; ++frame) {
        // A steady pattern with a change now and then, in one object or the other.
        std::vector<float> h1(6, frame % 30 < 10 ? 0.1f : 0.2f);
        std::vector<float> h2(6, frame == 45 ? -1.f : 0.5f);
        host->Truck(one)->HeightsClientRpc(h1);
        host->Truck(two)->HeightsClientRpc(h2);
        if (frame % 7 == 0) host->Truck(one)->HeightsClientRpc(std::nullopt);
        sentOne.push_back(h1);
        if (frame % 7 == 0) sentOne.push_back({});
        sentTwo.push_back(h2);
        for (NetPeer* p : All()) p->Step();
    }
    ASSERT_TRUE(StepAll(All(), [&] {
        return a->Truck(one)->heights.size() == sentOne.size() &&
               a->Truck(two)->heights.size() == sentTwo.size();
    }));
    for (size_t i = 0; i < sentOne.size(); ++i)
        EXPECT_EQ(a->Truck(one)->heights[i].value_or(std::vector<float>{}), sentOne[i]) << i;
    for (size_t i = 0; i < sentTwo.size(); ++i)
        EXPECT_EQ(*a->Truck(two)->heights[i], sentTwo[i]) << i;

    // The other way: the owner's repeated server calls, each with its sender.
    a->world().MakeCurrent();
    for (int frame = 0; frame < 40; ++frame) {
        a->Truck(one)->PingServerRpc(frame < 20 ? 3 : frame);
        a->Truck(two)->PingServerRpc(3);
        for (NetPeer* p : All()) p->Step();
    }
    ASSERT_TRUE(StepAll(All(), [&] {
        return host->Truck(one)->pings.size() == 40 && host->Truck(two)->pings.size() == 40;
    }));
    for (int frame = 0; frame < 40; ++frame) {
        EXPECT_EQ(host->Truck(one)->pings[size_t(frame)],
                  (std::pair<int, uint64_t>{frame < 20 ? 3 : frame, 1}));
        EXPECT_EQ(host->Truck(two)->pings[size_t(frame)], (std::pair<int, uint64_t>{3, 1}));
    }
}

TEST_F(CompactSession, ThresholdedFloatEndsOnTheWritersValue) {
    const uint64_t id = Spawn(1);
    std::vector<float> seen;
    a->Truck(id)->serverValue.OnValueChanged.Subscribe(
        a.get(), [&](float, float now) { seen.push_back(now); });
    host->world().MakeCurrent();
    host->Truck(id)->serverValue.SendThreshold = 0.5f;
    for (int frame = 1; frame <= 60; ++frame) {  // 0.05 a frame: 0.1 a tick
        host->Truck(id)->serverValue = 0.05f * float(frame);
        for (NetPeer* p : All()) p->Step();
    }
    host->Truck(id)->serverValue = 3.01f;
    ASSERT_TRUE(StepAll(All(), [&] { return a->Truck(id)->serverValue.Value() == 3.01f; }));
    EXPECT_LT(seen.size(), 12u);  // about one in five ticks, not all thirty
    // While it moved, only steps past the threshold; then the exact value once it stopped.
    for (size_t i = 1; i + 1 < seen.size(); ++i) EXPECT_GE(seen[i] - seen[i - 1], 0.49f);
}

// Sections that refer to state the receiver does not hold are refused, not guessed at.
TEST_F(CompactSession, RepeatsWithoutABaselineAreRefused) {
    const uint64_t id = Spawn(0);
    using proto::SectionKind;
    struct Case {
        const char* name;
        std::vector<uint64_t> body;  // varints after the object id
    };
    const Case cases[] = {
        {"repeat of a call never sent", {uint64_t(SectionKind::RpcRepeat), 0}},
        {"pattern longer than the history", {uint64_t(SectionKind::Again), 5, 1}},
        {"values of a behaviour it lacks",
         {uint64_t(7) << 3 | uint64_t(SectionKind::Variables), 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log::Clear();
        Bytes body, packet;
        ByteWriter bw(body);
        bw.VarU64(id);
        for (uint64_t v : c.body) bw.VarU64(v);
        ByteWriter w(packet);
        w.U8(uint8_t(proto::MessageType::ObjectState));
        w.VarU64(body.size());
        w.Raw(body.data(), body.size());
        a->manager->SendRawForTesting(0, packet);
        EXPECT_TRUE(StepAll(All(), [&] {
            return Log::Contains("[NET] Refused a message from client 1: malformed packet");
        }));
    }
    EXPECT_TRUE(host->Truck(id)->pings.empty());
    // Three in a row are the garbage limit: the client is let go.
    EXPECT_TRUE(StepAll(All(), [&] { return host->disconnected == std::vector<uint64_t>{1}; }));
}

// A client joining while a truck moves decodes the updates after its spawn from the
// baseline the spawn carried.
TEST_F(CompactSession, LateJoinerFollowsAMovingTransform) {
    const uint64_t id = Spawn(0);
    host->world().MakeCurrent();
    Transform& t = host->Truck(id)->transform();
    auto drive = [&](int frames, std::vector<NetPeer*> peers) {
        for (int f = 0; f < frames; ++f) {
            host->world().MakeCurrent();
            t.SetPosition(t.position() + Vector3(0.3f, 0, 0.1f));
            t.SetEulerAngles(Vector3(0, std::fmod(t.eulerAngles().y + 3.f, 360.f), 0));
            for (NetPeer* p : peers) p->Step();
        }
    };
    drive(30, All());
    NetPeer late(port);
    ASSERT_TRUE(late.manager->StartClient());
    std::vector<NetPeer*> three = {host.get(), a.get(), &late};
    for (int f = 0; f < 400 && !late.Truck(id); ++f) drive(1, three);
    ASSERT_NE(late.Truck(id), nullptr);
    drive(60, three);
    StepFor(three, 0.3);
    for (NetPeer* p : {a.get(), &late}) {
        EXPECT_LT(glm::length(p->Truck(id)->transform().position() - t.position()), 2e-3f);
        const float dyaw =
            std::fmod(p->Truck(id)->transform().eulerAngles().y - t.eulerAngles().y + 540.f,
                      360.f) -
            180.f;
        EXPECT_NEAR(dyaw, 0, 0.02);
    }
    late.world().MakeCurrent();
    late.manager->Shutdown();
}

}  // namespace
}  // namespace boleia::net::test

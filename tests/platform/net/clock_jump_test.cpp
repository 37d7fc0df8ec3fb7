// A device whose clock is set forwards or backwards during a game (the user changes the time,
// the network time service corrects it): the session's time-outs and keep-alives must not see
// the jump. This binary's wall clock can be moved: gettimeofday, time and clock_gettime of the
// wall-clock kinds read the real clock plus `gWallOffsetMs` (0 unless a test sets it), for this
// binary and every library it loads.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/time.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "net_fixture.h"

namespace {

std::atomic<int64_t> gWallOffsetMs{0};

using ClockGettime = int (*)(clockid_t, timespec*);

int RealClockGettime(clockid_t id, timespec* ts) {
    static ClockGettime real = reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
    return real(id, ts);
}

bool IsWallClock(clockid_t id) {
    return id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE;
}

void Shift(timespec* ts) {
    const int64_t ns =
        int64_t(ts->tv_sec) * 1'000'000'000 + ts->tv_nsec + gWallOffsetMs.load() * 1'000'000;
    ts->tv_sec = time_t(ns / 1'000'000'000);
    ts->tv_nsec = long(ns % 1'000'000'000);
}

}  // namespace

extern "C" int clock_gettime(clockid_t id, timespec* ts) __THROW {
    const int r = RealClockGettime(id, ts);
    if (r == 0 && IsWallClock(id)) Shift(ts);
    return r;
}

extern "C" int gettimeofday(timeval* __restrict tv, void* __restrict) __THROW {
    timespec ts{};
    RealClockGettime(CLOCK_REALTIME, &ts);
    Shift(&ts);
    tv->tv_sec = ts.tv_sec;
    tv->tv_usec = ts.tv_nsec / 1000;
    return 0;
}

extern "C" time_t time(time_t* out) __THROW {
    timespec ts{};
    RealClockGettime(CLOCK_REALTIME, &ts);
    Shift(&ts);
    if (out) *out = ts.tv_sec;
    return ts.tv_sec;
}

namespace boleia::net::test {
namespace {

using Ms = std::chrono::duration<double, std::milli>;

struct WindowFigures {
    int sent = 0, replicated = 0, pings = 0;
    double longestGapMs = 0;
};

// Sets the wall clock `offsetMs` from the real one while a reliable call of the client is on
// its way and not yet acknowledged (the moment a clock change hurts: its send time is then
// read against the new clock). Then, for `seconds`, the owning client sets its truck's value
// ten times a second and sends a reliable call with each; returns what reached the host.
WindowFigures JumpAndPlay(NetPeer& host, NetPeer& client, uint64_t id, int64_t offsetMs,
                          double seconds) {
    WindowFigures f;
    TestTruck* mine = client.Truck(id);
    TestTruck* there = host.Truck(id);
    const size_t pingsBefore = there->pings.size();
    client.world().MakeCurrent();
    mine->PingServerRpc(mine->score.Value());
    ++f.sent;
    for (int i = 0; i < 10; ++i) {  // sent at the next network tick; the host reads nothing yet
        client.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    gWallOffsetMs = offsetMs;
    for (int i = 0; i < 10; ++i) {
        client.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    int lastSeen = there->score.Value();
    auto lastChange = std::chrono::steady_clock::now();
    const auto end = lastChange + std::chrono::duration<double>(seconds);
    auto nextSend = lastChange;
    while (std::chrono::steady_clock::now() < end && client.manager->IsConnectedClient()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= nextSend) {
            client.world().MakeCurrent();
            mine->score = mine->score.Value() + 1;
            mine->PingServerRpc(mine->score.Value());
            ++f.sent;
            nextSend = now + std::chrono::milliseconds(100);
        }
        client.Step();
        host.Step();
        if (there->score.Value() != lastSeen) {
            lastSeen = there->score.Value();
            f.longestGapMs = std::max(f.longestGapMs, Ms(now - lastChange).count());
            lastChange = now;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!client.manager->IsConnectedClient()) return f;  // the link was lost
    // What was sent last has a moment to arrive.
    StepAll(
        {&host, &client}, [&] { return there->score.Value() == mine->score.Value(); }, 2);
    f.pings = int(there->pings.size() - pingsBefore);
    f.replicated = there->score.Value() == mine->score.Value() ? f.sent - 1 : 0;
    return f;
}

TEST(ClockJump, SessionSurvivesTheWallClockMovingAnHourEitherWay) {
    const uint16_t port = FreeUdpPort();
    NetPeer host(port), client(port);
    ASSERT_TRUE(host.manager->StartHost());
    ASSERT_TRUE(client.manager->StartClient());
    ASSERT_TRUE(StepAll({&host, &client}, [&] { return client.manager->IsConnectedClient(); }));
    host.world().MakeCurrent();
    auto* o = host.world().Instantiate(TruckPrefab())->GetComponent<NetworkObject>();
    o->SpawnWithOwnership(1);
    const uint64_t id = o->NetworkObjectId();
    ASSERT_TRUE(StepAll({&host, &client}, [&] { return client.Truck(id) != nullptr; }));
    JumpAndPlay(host, client, id, 0, 1);  // settled

    struct Case {
        const char* name;
        int64_t offsetMs;  // the wall clock from now on, against the real one
    };
    const Case cases[] = {{"+1 h", 3'600'000}, {"-1 h", -3'600'000}, {"back to true time", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowFigures f = JumpAndPlay(host, client, id, c.offsetMs, 3);
        std::printf(
            "clock set %s: %d/%d value changes and %d/%d reliable calls reached the host, "
            "longest gap %.0f ms\n",
            c.name, f.replicated, f.sent - 1, f.pings, f.sent, f.longestGapMs);
        EXPECT_TRUE(client.manager->IsConnectedClient());
        EXPECT_TRUE(host.disconnected.empty());
        EXPECT_TRUE(client.disconnected.empty());
        EXPECT_EQ(f.pings, f.sent);
        EXPECT_EQ(f.replicated, f.sent - 1);  // the first call carries no new value
        // Values travel every network tick; a stall of a time-out's length means a lost link.
        EXPECT_LT(f.longestGapMs, 1500);
    }
    gWallOffsetMs = 0;
}

}  // namespace
}  // namespace boleia::net::test

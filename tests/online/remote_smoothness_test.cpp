// A remote copy played back at 20 network ticks per second over a link that holds every
// datagram 100 ms (plus up to 20 ms, seeded): it must stay on the sender's path and move at
// an even speed. The sender drives 20 m/s (72 km/h) along a straight, a bend of 40 m radius
// and another straight; both peers step at 60 frames per second of real time, so the delay
// of the link is the delay the game would see.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "online/delay_shim.h"
#include "platform/net/net_fixture.h"

namespace boleia::net::test {
namespace {

constexpr float kSpeed = 20;     // m/s
constexpr float kRadius = 40;    // m
constexpr float kStraight = 60;  // m before and after the bend
constexpr float kPi = 3.14159265f;

// Where the sender is after `s` metres, and its heading (degrees about y, 0 = +z).
struct Pose {
    Vector3 position;
    float yaw;
};
Pose PathAt(float s) {
    const float bend = kRadius * kPi / 2;  // a quarter circle to the right
    if (s <= kStraight) return {Vector3(0, 0, s), 0};
    if (s <= kStraight + bend) {
        const float a = (s - kStraight) / kRadius;
        return {Vector3(kRadius - kRadius * std::cos(a), 0, kStraight + kRadius * std::sin(a)),
                glm::degrees(a)};
    }
    const float rest = s - kStraight - bend;
    return {Vector3(kRadius + rest, 0, kStraight + kRadius), 90};
}

// Distance from p to the sender's path (sampled every 5 cm).
float PathError(const Vector3& p, float length) {
    float best = 1e9f;
    for (float s = 0; s <= length; s += 0.05f)
        best = std::min(best, glm::distance(p, PathAt(s).position));
    return best;
}

TEST(RemoteSmoothness, TwentyTicksWithAHundredMillisecondsOfDelayPlaysBackEvenly) {
    const uint16_t hostPort = FreeUdpPort();
    NetPeer host(hostPort);
    boleia::test::DelayShim link(hostPort, 100, 20, 7);
    NetPeer client(link.port());
    host.manager->networkConfig.TickRate = 20;
    ASSERT_TRUE(host.manager->StartHost());
    ASSERT_TRUE(client.manager->StartClient());
    ASSERT_TRUE(StepAll(
        {&host, &client}, [&] { return client.manager->IsConnectedClient(); }, 10));
    EXPECT_EQ(client.manager->networkConfig.TickRate, 20u);

    host.world().MakeCurrent();
    GameObject* go = host.world().Instantiate(OwnerMovedPrefab(), Vector3(0), QuaternionIdentity());
    auto* object = go->GetComponent<NetworkObject>();
    object->SpawnWithOwnership(0);
    const uint64_t id = object->NetworkObjectId();
    ASSERT_TRUE(StepAll(
        {&host, &client}, [&] { return client.manager->GetSpawnedObject(id); }, 10));
    Transform& sender = go->transform();
    Transform& remote = client.manager->GetSpawnedObject(id)->transform();

    // Real-time pacing: one frame of both peers every 1/60 s.
    const float dt = 1.f / 60.f;
    const float length = 2 * kStraight + kRadius * kPi / 2;
    const int frames = int(length / kSpeed / dt) + 60;  // the drive, then a second standing
    std::vector<Vector3> seen;
    std::vector<float> yaws;
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        const Pose pose = PathAt(std::min(length, kSpeed * dt * float(i)));
        sender.SetPosition(pose.position);
        sender.SetEulerAngles(Vector3(0, pose.yaw, 0));
        host.Step();
        client.Step();
        seen.push_back(remote.position());
        yaws.push_back(remote.eulerAngles().y);
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
    }

    // The copy starts moving some ticks late; from then on, while the sender drives, its
    // speed and its place on the path are what count.
    size_t start = 0;
    while (start + 1 < seen.size() && glm::distance(seen[start], seen[0]) < 0.5f) ++start;
    ASSERT_LT(start, seen.size() / 2) << "the copy never moved";
    const size_t end = std::min(seen.size() - 1, start + size_t(length / kSpeed / dt) - 30);
    float worstError = 0, slowest = 1e9f, fastest = 0, worstChange = 0, worstYawStep = 0;
    float lastSpeed = -1;
    for (size_t i = start + 20; i <= end; ++i) {
        worstError = std::max(worstError, PathError(seen[i], length));
        const float speed = glm::distance(seen[i], seen[i - 1]) / dt;
        slowest = std::min(slowest, speed);
        fastest = std::max(fastest, speed);
        if (lastSpeed >= 0) worstChange = std::max(worstChange, std::abs(speed - lastSpeed));
        lastSpeed = speed;
        float yawStep = std::abs(std::fmod(yaws[i] - yaws[i - 1] + 540.f, 360.f) - 180.f);
        worstYawStep = std::max(worstYawStep, yawStep);
    }
    std::printf(
        "remote copy at 20 ticks/s, 100-120 ms delay: %zu frames late; off the path at most "
        "%.1f mm; speed %.2f .. %.2f m/s (sender %.0f), at most %.2f m/s change in one frame; "
        "heading at most %.2f degrees in one frame\n",
        start, worstError * 1000, slowest, fastest, kSpeed, worstChange, worstYawStep);
    EXPECT_LT(worstError, 0.05f) << "the copy leaves the sender's path";
    // An even pace: a stutter (a frame standing, then a jump) shows as a speed near 0 or 2x.
    EXPECT_GT(slowest, 0.85f * kSpeed);
    EXPECT_LT(fastest, 1.15f * kSpeed);
    // The playback pace eases: a pace that stepped with each arrival surged the copy by 2 m/s
    // from one frame to the next.
    EXPECT_LT(worstChange, 0.025f * kSpeed);
    // The bend turns 90 degrees in 3.1 s: about 0.5 degrees per frame.
    EXPECT_LT(worstYawStep, 1.5f);
    // And it stops where the sender stopped.
    EXPECT_LT(glm::distance(seen.back(), PathAt(length).position), 0.01f);
}

}  // namespace
}  // namespace boleia::net::test

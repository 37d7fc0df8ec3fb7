// A door opened on the owner's copy of a vehicle shows open on the host and on a player who
// joins afterwards, and the owner's hidden driver is hidden on both: three processes (host,
// owner, late joiner) over real loopback sockets.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/net/net_fixture.h"
#include "support/child_process.h"
#include "truck/AnimationsController.h"
#include "truck/AnimationsNetworkSync.h"

namespace boleia::net::test {
namespace {

// A vehicle body with one door (a quarter turn in a tenth of a second) and a driver.
Prefab DoorPrefab() {
    // The build function runs for each instance in each process. All three processes register this
    // same prefab, so a group index sent over the network means the same group on every copy.
    return {"CaminhaoPortas", [](GameObject& root) {
                root.AddComponent<NetworkObject>();
                GameObject* door = root.world().CreateObject("PortaPivo", &root.transform());
                GameObject* driver = root.world().CreateObject("Driver", &root.transform());
                auto* c = root.AddComponent<AnimationsController>();
                // Axis and angle are left at their defaults, which DoorOpen below expects to be 90
                // degrees about the vertical.
                AnimationsController::AnimatedObject part;
                part.objectTransform = &door->transform();
                AnimationsController::AnimationGroup g;
                g.animationName = "Porta";
                g.animatedObjects = {part};
                g.customSpeed = 10;
                // A second group that nobody toggles. It lets the late joiner prove that only the
                // active group was sent, not every group switched on.
                AnimationsController::AnimationGroup unused = g;
                unused.animationName = "Tampa";
                unused.animatedObjects.clear();
                c->animations = {g, unused};
                c->driver = driver;
                root.AddComponent<AnimationsNetworkSync>()->controller = c;
            }};
}

std::filesystem::path Dir() {
    return ::boleia::test::EnvOr("BOLEIA_DOORS_DIR");
}
// The file's existence is the whole signal between processes; its content is never read. The
// temporary stream closes at the end of the statement.
void Mark(const char* name) {
    std::ofstream(Dir() / name) << "1";
}
bool Marked(const char* name) {
    return std::filesystem::exists(Dir() / name);
}

// True only once the door has finished moving and really stands open, so a flag set without a pose
// does not pass. A null controller counts as closed, which lets callers poll before the vehicle
// has arrived.
bool DoorOpen(AnimationsController* c) {
    if (!c || !c->animations[0].isActive || c->animations[0].isAnimating) return false;
    const Quaternion open = glm::angleAxis(glm::radians(90.f), Vector3(0, 1, 0));
    Transform* door = c->animations[0].animatedObjects[0].objectTransform.get();
    // The dot product is the cosine of half the angle between the poses, so this accepts an error
    // of about half a degree.
    return door && std::abs(glm::dot(door->localRotation, open)) > 1 - 1e-5f;
}

uint16_t Port() {
    return uint16_t(std::atoi(::boleia::test::EnvOr("BOLEIA_DOORS_PORT").c_str()));
}

// Takes the first spawned object with a controller, enough because the host spawns a single
// vehicle. Null until the spawn message has arrived, so callers ask again each frame.
AnimationsController* FindDoors(NetPeer& p) {
    for (NetworkObject* o : p.manager->SpawnedObjectsList())
        if (auto* c = o->GetComponent<AnimationsController>()) return c;
    return nullptr;
}

// Connects, trying again while the host is not listening yet.
bool Connect(NetPeer& p) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Kept shorter than the 2 s wait below, so a failed attempt can end by itself inside that
        // wait.
        p.transport->ConnectTimeoutMs = 1000;
        if (!p.manager->StartClient()) return false;
        if (StepAll(
                {&p}, [&] { return p.manager->IsConnectedClient(); }, 2))
            return true;
        // The manager has to stop listening before StartClient is called again. With both waits,
        // 20 attempts last at most about 80 s, under the parent's 90 s limit.
        StepAll(
            {&p}, [&] { return !p.manager->IsListening(); }, 2);
    }
    return false;
}

// The DISABLED_ prefix keeps the three roles out of a normal run, where they would wait for
// partners that do not exist. The parent test at the end starts each one by name.
TEST(DoorSyncChild, DISABLED_Host) {
    NetPeer host(Port());
    host.world().MakeCurrent();
    host.manager->AddNetworkPrefab(DoorPrefab());
    ASSERT_TRUE(host.manager->StartHost());
    // Two ids: the host counts as a client itself, and the owner is the second.
    ASSERT_TRUE(StepAll(
        {&host}, [&] { return host.manager->ConnectedClientsIds().size() == 2; }, 20))
        << "the owner never came";
    GameObject* go = host.world().Instantiate(DoorPrefab(), Vector3(0), QuaternionIdentity());
    // Client id 1 is the owner, the first to connect. The late joiner cannot take that id because
    // it waits for a marker file that is written further down.
    go->GetComponent<NetworkObject>()->SpawnWithOwnership(1);
    auto* c = go->GetComponent<AnimationsController>();
    ASSERT_TRUE(StepAll(
        {&host}, [&] { return DoorOpen(c) && !c->driver->activeSelf(); }, 20))
        << "the owner's door and driver never reached the host";
    EXPECT_FALSE(c->animations[0].uiButton) << "buttons only on the owner's copy";
    Mark("aberta");  // the late joiner may come now
    // Waiting through StepAll keeps the host running, which is what lets the late joiner connect
    // and be sent the current state.
    ASSERT_TRUE(StepAll(
        {&host}, [&] { return Marked("visto"); }, 30))
        << "the late joiner never saw the door";
    // Both clients end when they notice this shutdown, so it must come after the late joiner has
    // finished looking.
    host.manager->Shutdown();
}

TEST(DoorSyncChild, DISABLED_Owner) {
    NetPeer owner(Port());
    owner.world().MakeCurrent();
    owner.manager->AddNetworkPrefab(DoorPrefab());
    ASSERT_TRUE(Connect(owner)) << "the host never answered";
    ASSERT_EQ(owner.manager->LocalClientId(), 1u);
    AnimationsController* c = nullptr;
    // The assignment inside the condition keeps the controller for the lines below. The poses must
    // be captured first, since a toggle that arrives earlier is dropped.
    ASSERT_TRUE(StepAll(
        {&owner}, [&] { return (c = FindDoors(owner)) && c->pivotCaptured; }, 20));
    ASSERT_TRUE(c->IsOwner());
    ASSERT_FALSE(c->Offline);
    owner.Step();
    owner.Step();
    c->GetComponent<AnimationsNetworkSync>()->RequestToggleAnimation(0);
    // Changed by hand on this copy only; the host and the late joiner see it solely through the
    // sync component.
    c->driver->SetActive(false);
    EXPECT_FALSE(c->animations[0].isAnimating) << "the owner waits for the server's relay";
    ASSERT_TRUE(StepAll(
        {&owner}, [&] { return DoorOpen(c); }, 20))
        << "the relayed toggle never came back to the owner";
    // Stays connected until the host stops, so the vehicle still has its owner while the late
    // joiner comes in.
    ASSERT_TRUE(StepAll(
        {&owner}, [&] { return !owner.clientStopped.empty(); }, 40))
        << "the host's shutdown never arrived";
}

TEST(DoorSyncChild, DISABLED_LateJoiner) {
    // Up to 400 waits of 50 ms, 20 s in all. No peer exists yet, so there is nothing to step while
    // sleeping.
    for (int i = 0; i < 400 && !Marked("aberta"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(Marked("aberta")) << "the host never saw the door open";
    NetPeer late(Port());
    late.world().MakeCurrent();
    late.manager->AddNetworkPrefab(DoorPrefab());
    ASSERT_TRUE(Connect(late)) << "the host never answered";
    AnimationsController* c = nullptr;
    ASSERT_TRUE(StepAll(
        {&late}, [&] { return (c = FindDoors(late)) != nullptr; }, 20));
    ASSERT_TRUE(StepAll(
        {&late}, [&] { return DoorOpen(c) && !c->driver->activeSelf(); }, 20))
        << "door active " << c->animations[0].isActive << ", driver shown "
        << c->driver->activeSelf();
    // The untouched second group arrives as inactive in the same state list.
    EXPECT_FALSE(c->animations[1].isActive) << "only the groups active on the server";
    // Releases the host, which then shuts down; written only after the checks above, as they need
    // the live session.
    Mark("visto");
    ASSERT_TRUE(StepAll(
        {&late}, [&] { return !late.clientStopped.empty(); }, 40));
}

TEST(DoorSyncProcesses, OwnersDoorShowsOnTheHostAndOnALateJoiner) {
    ::boleia::test::TempDir dir;
    // The port is chosen once here and handed to all three, so they agree on it without talking to
    // each other.
    const std::vector<std::string> env = {"BOLEIA_DOORS_DIR=" + dir.path().string(),
                                          "BOLEIA_DOORS_PORT=" + std::to_string(FreeUdpPort())};
    // The path of the running test binary on Linux; each role is this same program started again
    // with a different filter.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    auto child = [&](const char* role) {
        return ::boleia::test::SpawnProcess(
            {self, std::string("--gtest_filter=DoorSyncChild.DISABLED_") + role,
             "--gtest_also_run_disabled_tests"},
            env);
    };
    // All three start together. Order comes from the roles themselves: the owner retries until the
    // host listens, and the late joiner waits for its marker.
    pid_t host = child("Host");
    pid_t owner = child("Owner");
    pid_t late = child("LateJoiner");
    ASSERT_TRUE(host > 0 && owner > 0 && late > 0);
    // A child whose checks fail exits with a non-zero code, which is how its failure reaches this
    // test. The marker folder lives until all three waits are over.
    EXPECT_EQ(::boleia::test::WaitExit(host, 90), 0);
    EXPECT_EQ(::boleia::test::WaitExit(owner, 90), 0);
    EXPECT_EQ(::boleia::test::WaitExit(late, 90), 0);
}

}  // namespace
}  // namespace boleia::net::test

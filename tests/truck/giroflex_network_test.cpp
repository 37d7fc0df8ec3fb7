// The beacon between processes: the owner (a client) switches its truck's beacon with the
// beacon button; the host's copy and a player who joins afterwards show the same state.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include "controls/MobileButtons.h"
#include "platform/net/net_fixture.h"
#include "truck/Giroflex.h"

namespace boleia::net::test {
namespace {

// A truck with nothing but its beacon: the model, its lights and the siren's object.
Prefab BeaconTruck() {
    // Every process and peer in these tests registers this same prefab, since a client builds its
    // copy of a spawned truck from its own registration.
    return {"BeaconTruck", [](GameObject& root) {
                root.AddComponent<NetworkObject>();
                auto* g = root.AddComponent<Giroflex>();
                World& w = root.world();
                g->sireneObjeto = w.CreateObject("Modelo", &root.transform());
                // The lights hang under the model, so hiding the model hides them as well; the
                // siren's object hangs under the root and has to be switched separately.
                g->giroFlex = w.CreateObject("Luzes", &g->sireneObjeto->transform());
                g->audioGiroflex = w.CreateObject("Sirene", &root.transform());
                g->giroFlex->SetActive(false);
                g->audioGiroflex->SetActive(false);
            }};
}

// Gives null until the truck's spawn has arrived, so callers poll it. The tests spawn one truck
// each, which makes the first match the right one.
Giroflex* FindBeacon(NetPeer& p) {
    for (NetworkObject* o : p.manager->SpawnedObjectsList())
        if (auto* g = o->GetComponent<Giroflex>()) return g;
    return nullptr;
}

// State 2 is lights with siren. The siren's object comes on a moment after the state changes, so
// the state alone would not prove that the copy shows it. A null beacon gives false, which lets
// this be polled before the spawn.
bool ShowsLightsAndSiren(Giroflex* g) {
    return g && g->estado.Value() == 2 && g->giroFlex->activeSelf() &&
           g->audioGiroflex->activeSelf();
}

uint16_t PortFromEnv() {
    return uint16_t(std::atoi(::boleia::test::EnvOr("BOLEIA_BEACON_PORT").c_str()));
}

bool Connect(NetPeer& p) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        // The connection gives up after one second, inside the two seconds each attempt is stepped
        // for, so a failed attempt has ended before the next one begins.
        p.transport->ConnectTimeoutMs = 1000;
        if (!p.manager->StartClient()) return false;
        if (StepAll(
                {&p}, [&] { return p.manager->IsConnectedClient(); }, 2))
            return true;
        // StartClient() may only be called again once the manager has stopped listening, so a
        // failed attempt is first stepped until it has shut down.
        StepAll(
            {&p}, [&] { return !p.manager->IsListening(); }, 2);
    }
    return false;
}

// [SECTION] The children

// The owner: presses its beacon button twice (lights, then lights and siren) and stays on.
TEST(GiroflexNetChild, DISABLED_Owner) {
    // The DISABLED_ prefix keeps this out of a normal run; only the host test starts it, in a
    // process of its own.
    NetPeer p(PortFromEnv());
    p.manager->AddNetworkPrefab(BeaconTruck());
    GameObject* hud = p.world().CreateObject("Controles");
    auto* buttons = hud->AddComponent<MobileButtons>();
    Button* button = p.world().CreateObject("Giroflex", &hud->transform())->AddComponent<Button>();
    // Hidden at first, so that seeing it active later proves that the owned beacon switched it on.
    button->gameObject().SetActive(false);
    buttons->btnGiroflex = button;
    ASSERT_TRUE(Connect(p));
    Giroflex* g = nullptr;
    ASSERT_TRUE(StepAll(
        {&p}, [&] { return (g = FindBeacon(p)) && g->IsOwner(); }, 10));
    ASSERT_TRUE(StepAll(
        {&p}, [&] { return button->gameObject().activeSelf(); }, 5))
        << "the owner's beacon takes the button";
    EXPECT_FALSE(g->isOffline);
    ASSERT_TRUE(button->Press());
    // A frame between the presses lets the first one, to state 1, be handled before the second
    // takes the beacon to state 2.
    p.Step();
    ASSERT_TRUE(button->Press());
    ASSERT_TRUE(StepAll(
        {&p}, [&] { return ShowsLightsAndSiren(g); }, 5));
    StepFor({&p}, 60);  // until the test is done with us
}

// The late joiner: sees the beacon as the owner left it, and may not switch it.
TEST(GiroflexNetChild, DISABLED_LateJoiner) {
    NetPeer p(PortFromEnv());
    p.manager->AddNetworkPrefab(BeaconTruck());
    ASSERT_TRUE(Connect(p));
    Giroflex* g = nullptr;
    // The assignment inside the condition keeps the last beacon found, so the failure message can
    // print its state, or -1 if none ever arrived.
    ASSERT_TRUE(StepAll(
        {&p}, [&] { return ShowsLightsAndSiren(g = FindBeacon(p)); }, 10))
        << "estado " << (g ? g->estado.Value() : -1);
    EXPECT_FALSE(g->IsOwner());
    g->ToggleEstado();
    // Half a second of stepping gives a wrongly accepted switch time to show up before the state
    // is checked.
    StepFor({&p}, 0.5);
    EXPECT_EQ(g->estado.Value(), 2) << "only the owner switches it";
}

// [SECTION] The host: this process

pid_t StartChild(const char* name, uint16_t port) {
    // The child is this same program, told to run one disabled test. Its result comes back as the
    // exit code, which for a test program is 0 only if nothing failed.
    return ::boleia::test::SpawnProcess(
        {"/proc/self/exe", "--gtest_also_run_disabled_tests",
         std::string("--gtest_filter=GiroflexNetChild.DISABLED_") + name},
        {"BOLEIA_BEACON_PORT=" + std::to_string(port)});
}

TEST(GiroflexNetTest, ABeaconSwitchedOnTheOwnerShowsOnTheHostAndOnALateJoiner) {
    const uint16_t port = FreeUdpPort();
    NetPeer host(port);
    host.manager->AddNetworkPrefab(BeaconTruck());
    ASSERT_TRUE(host.manager->StartHost());
    pid_t owner = StartChild("Owner", port);
    ASSERT_GT(owner, 0);
    // The host counts as a client too, so two ids mean that the owner has joined; its id is then
    // the last in the list.
    ASSERT_TRUE(StepAll(
        {&host}, [&] { return host.manager->ConnectedClientsIds().size() == 2; }, 30))
        << "the owner's process never came";
    const uint64_t ownerId = host.manager->ConnectedClientsIds().back();
    GameObject* truck = host.world().Instantiate(BeaconTruck(), Vector3(0), QuaternionIdentity());
    truck->GetComponent<NetworkObject>()->SpawnWithOwnership(ownerId);
    auto* g = truck->GetComponent<Giroflex>();
    ASSERT_TRUE(StepAll(
        {&host}, [&] { return ShowsLightsAndSiren(g); }, 30))
        << "the host's copy shows estado " << g->estado.Value();
    g->ToggleEstado();  // not the owner: nothing moves
    StepFor({&host}, 0.3);
    EXPECT_EQ(g->estado.Value(), 2);

    // Started only now that the beacon is already at state 2, so the joiner has to receive the
    // present state and cannot rely on seeing a change.
    pid_t joiner = StartChild("LateJoiner", port);
    ASSERT_GT(joiner, 0);
    int joinerExit = -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (joinerExit < 0 && std::chrono::steady_clock::now() < deadline) {
        // The host has to keep stepping or the joiner could never connect, so the child is polled
        // with WNOHANG instead of waited for.
        StepFor({&host}, 0.05);
        int status = 0;
        // waitpid() returns 0 while the child is running. A child ended by a signal has no exit
        // code and is counted as 128, so it fails the check too.
        if (waitpid(joiner, &status, WNOHANG) == joiner)
            joinerExit = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    }
    // A joiner that outlasts the deadline leaves joinerExit at -1, so the check below fails for it
    // as well.
    if (joinerExit < 0) kill(joiner, SIGKILL);
    EXPECT_EQ(joinerExit, 0) << "the late joiner did not see the beacon (its output is above)";
    // The owner would otherwise go on stepping for up to a minute; it is ended here and then
    // waited for, so no process is left behind.
    kill(owner, SIGKILL);
    ::boleia::test::WaitExit(owner, 5);
}

TEST(GiroflexNetTest, HidingTheBeaconOnTheOwnerAndPressingTurnsItOffOnEveryCopy) {
    const uint16_t port = FreeUdpPort();
    NetPeer host(port), client(port);
    for (NetPeer* p : {&host, &client}) p->manager->AddNetworkPrefab(BeaconTruck());
    ASSERT_TRUE(host.manager->StartHost());
    ASSERT_TRUE(client.manager->StartClient());
    ASSERT_TRUE(StepAll({&host, &client}, [&] { return client.manager->IsConnectedClient(); }));
    // Both peers live in this process and stepping runs both worlds, so the host's world is made
    // current again before its objects are handled directly.
    host.world().MakeCurrent();
    GameObject* truck = host.world().Instantiate(BeaconTruck(), Vector3(0), QuaternionIdentity());
    truck->GetComponent<NetworkObject>()->Spawn();  // the host's own truck
    auto* mine = truck->GetComponent<Giroflex>();
    Giroflex* theirs = nullptr;
    ASSERT_TRUE(StepAll({&host, &client}, [&] { return (theirs = FindBeacon(client)); }));
    host.world().MakeCurrent();
    mine->ToggleEstado();
    ASSERT_TRUE(StepAll({&host, &client}, [&] { return theirs->giroFlex->activeSelf(); }));
    host.world().MakeCurrent();
    mine->sireneObjeto->SetActive(false);
    // With the model hidden, a press does not advance the state from 1 to 2. It clears sireneAtiva
    // instead, and that value is what makes the other copies hide the model and lights.
    mine->ToggleEstado();
    EXPECT_EQ(mine->estado.Value(), 1) << "the state does not move";
    ASSERT_TRUE(StepAll({&host, &client}, [&] { return !theirs->sireneAtiva.Value(); }));
    EXPECT_FALSE(theirs->giroFlex->activeSelf());
    EXPECT_FALSE(theirs->sireneObjeto->activeSelf());
    EXPECT_FALSE(mine->giroFlex->activeSelf());
    // While it is hidden the button does nothing on the owner either.
    host.world().MakeCurrent();
    mine->ToggleEstado();
    StepFor({&host, &client}, 0.3);
    EXPECT_EQ(theirs->estado.Value(), 1);
}

}  // namespace
}  // namespace boleia::net::test

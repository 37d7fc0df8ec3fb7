// Online test peers: each is a headless game world with the scene list's first three
// positions ("Boot", "Menu", the online world "Online" with the room browser's NimbusRelay),
// the network object kept across scenes, and the process's services client pointed at the
// embedded services. Peers are stepped in turn with short sleeps, so HTTP answers and relay
// datagrams arrive while world time runs.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "content/online/RelayWorldObjects.h"
#include "content/scenes/Scenes.h"
#include "core/GameNames.h"
#include "online/NimbusServices.h"
#include "online/SessionKeeper.h"
#include "platform/net/network_manager.h"
#include "platform/services/services.h"
#include "support/test_world.h"

namespace boleia::test {

struct OnlinePeer {
    std::unique_ptr<TestWorld> t = std::make_unique<TestWorld>();
    Ref<net::NetworkManager> manager;  // the room flows may destroy its object

    // The online world: empty, the room browser's objects alone, or the game's own online world
    // (which holds the room browser's objects too).
    enum class OnlineWorld { Empty, RelayObjects, Game };

    explicit OnlinePeer(bool withRelayWorld = true)
        : OnlinePeer(withRelayWorld ? OnlineWorld::RelayObjects : OnlineWorld::Empty) {}
    explicit OnlinePeer(OnlineWorld online) {
        World& w = t->world();
        w.RegisterScene("Boot", [](World&) {});
        w.RegisterScene("Menu", [](World&) {});
        switch (online) {
            case OnlineWorld::Empty:
                w.RegisterScene("Online", [](World&) {});
                break;
            case OnlineWorld::RelayObjects:
                w.RegisterScene("Online", [](World& world) { AddRelayWorldObjects(world); });
                break;
            case OnlineWorld::Game:
                w.RegisterScene("Online", BuildOnlineScene);  // the browser's objects included
                break;
        }
        GameObject* network = w.CreateObject("NetworkManager");
        network->tag = std::string(names::kMultiplayerObj);
        network->AddComponent<net::NimbusTransport>();
        manager = network->AddComponent<net::NetworkManager>();
        w.CreateObject("SessionKeeper")->AddComponent<SessionKeeper>();
        w.LoadSceneNow("Menu");
    }
    // The services client is the process's: the world lets the requests it started land
    // before it goes, or their answers would be posted to a world that no longer exists.
    ~OnlinePeer() {
        world().MakeCurrent();
        if (manager && manager->IsListening()) manager->Shutdown();
        world().LoadSceneNow("Boot");
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < until) {
            t->Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        online::ResetServices();
    }
    OnlinePeer(const OnlinePeer&) = delete;
    OnlinePeer& operator=(const OnlinePeer&) = delete;

    World& world() { return t->world(); }
    Store& store() { return t->store(); }
    std::string scene() const { return t->world().activeScene().name; }
};

// Steps every world in turn until `done` holds or `seconds` of real time pass.
template <class F>
bool StepWorlds(std::vector<TestWorld*> worlds, F&& done, double seconds = 20) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        for (TestWorld* w : worlds) w->Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// Runs a services call from `world` to its end and returns its result.
template <class T>
T Await(TestWorld& world, Task<T> task) {
    world.world().MakeCurrent();
    bool done = StepWorlds({&world}, [&] { return task.IsDone(); });
    if (!done) throw std::runtime_error("the services call never finished");
    return task.Result();
}
inline void Await(TestWorld& world, Task<void> task) {
    world.world().MakeCurrent();
    if (!StepWorlds({&world}, [&] { return task.IsDone(); }))
        throw std::runtime_error("the services call never finished");
    task.Result();
}

// A player of its own, outside the game: its own client and store, for the other side of a
// test (a host whose room the game joins, rooms of other builds).
struct OtherPlayer {
    TestWorld t;
    services::ServicesClient client{&t.store()};

    // The client, with this player's world current: a call's answer goes to the world that
    // was current when it was made, so calls are made through this.
    services::ServicesClient& Do() {
        t.world().MakeCurrent();
        return client;
    }

    OtherPlayer() {
        std::string address = services::EnsureServices(t.world());
        Await(t, client.Initialize(address));
        Await(t, client.SignInAnonymously());
    }
};

// A test suite that uses the process's embedded services stops them when it ends, before the
// program's static objects go (the relay's clock among them), as the game stops them on quit.
template <class Base = ::testing::Test>
struct StopsServices : Base {
    static void TearDownTestSuite() { services::StopEmbeddedServices(); }
};

// A name no other test uses, for rooms in the shared embedded services.
inline std::string UniqueName(const std::string& prefix) {
    static int counter = 0;
    return prefix + std::to_string(::getpid() % 1000) + "_" + std::to_string(++counter);
}

}  // namespace boleia::test

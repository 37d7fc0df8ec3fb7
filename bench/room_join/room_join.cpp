// room_join: how long a player waits from pressing "Entrar" on a room of the Salas list to the
// first frame of the host's online world. Two headless game worlds run in this process (the
// host and the joiner, each with its own store) through the embedded services on loopback; each
// world runs its frames at the game's headless pace (about 60 a second). The host creates its
// room once; the joiner joins it N times (default 20), leaving to the menu after each.
//
// Prints each join's phases (reset, allocation join, connection, first world frame) as the
// joiner's overlay texts change, the median, minimum and maximum, and last
// `room_join: X ms` (the median).
//
//   room_join [N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "content/scenes/Scenes.h"
#include "flow/MenuModeSelector.h"
#include "online/MenuRelay.h"
#include "online/NimbusServices.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/net/network_manager.h"
#include "platform/services/services.h"
#include "platform/store/settings.h"
#include "platform/store/store.h"
#include "platform/ui/ui_system.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace boleia {
namespace {

double MsSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// One game, as the executable sets it up headless: its own data folder, store and settings.
struct Player {
    fs::path dir;
    std::unique_ptr<Store> store;
    Settings settings;
    std::unique_ptr<World> world;
    Clock::time_point lastFrame = Clock::now();

    explicit Player(const std::string& name) {
        dir = fs::temp_directory_path() /
              ("boleia-room-join-" + name + "-" +
               std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::remove_all(dir);
        store = std::make_unique<Store>(dir);
        world = std::make_unique<World>();
        world->store = store.get();
        world->settings = &settings;
        world->AddSystem(std::make_unique<Input>());
        UISystem::Of(*world);
        RegisterGameScenes(*world);
        store->SetString("GameMode", "ON");
        store->SetString("PLAYER_NAME", name);
        world->LoadSceneNow("Boot");
    }
    ~Player() {
        world.reset();
        store.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // A frame when its turn has come (60 a second), with the real time since the last one.
    bool MaybeFrame() {
        const auto now = Clock::now();
        if (now - lastFrame < std::chrono::microseconds(16667)) return false;
        const float dt = std::chrono::duration<float>(now - lastFrame).count();
        lastFrame = now;
        world->Frame(std::min(dt, 0.1f));
        return true;
    }
    bool InScene(const char* name) const {
        return SceneNameEquals(world->activeScene().name, name);
    }
    MenuRelay* Panel() const { return world->FindObjectOfType<MenuRelay>(); }
    // The host's room is listable: its online world has marked it ready.
    static bool Ready() { return Log::Contains("Lobby marcado READY"); }  // since Log::Clear
};

// Runs both games' frames until `done` holds after one of them, or `seconds` pass.
template <class F>
bool RunUntil(std::vector<Player*> players, F&& done, double seconds = 30) {
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(seconds));
    while (Clock::now() < until) {
        for (Player* p : players)
            if (p->MaybeFrame() && done()) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

// From the menu into the Salas tab, its services up.
bool OpenSalas(Player& p, std::vector<Player*> all) {
    if (!RunUntil(all, [&] { return p.InScene("Menu"); })) return false;
    // The menu's behaviours start on its first frames (the selector closes the panel then).
    const auto settle = Clock::now() + std::chrono::milliseconds(300);
    RunUntil(all, [&] { return Clock::now() >= settle; });
    auto* mode = p.world->FindObjectOfType<MenuModeSelector>();
    if (!mode || !mode->btnJogar) return false;
    mode->btnJogar->Press();
    return RunUntil(all, [&] {
        MenuRelay* relay = p.Panel();
        return relay && relay->started() && relay->loadingPanel &&
               !relay->loadingPanel->activeSelf();
    });
}

Button* FirstRowJoin(MenuRelay& relay) {
    if (!relay.content) return nullptr;
    Transform& rows = relay.content->transform();
    for (int i = 0; i < rows.childCount(); ++i) {
        GameObject& row = rows.GetChild(i)->gameObject();
        if (!row.IsAlive() || !row.activeSelf()) continue;
        if (Transform* b = row.transform().Find("BtnEntrar"))
            return b->gameObject().GetComponent<Button>();
    }
    return nullptr;
}

struct Phases {
    std::vector<std::pair<std::string, double>> marks;  // overlay text, ms after the press
    double total = -1;
};

Phases JoinOnce(Player& host, Player& guest) {
    Phases phases;
    std::vector<Player*> both{&host, &guest};
    if (!OpenSalas(guest, both)) return phases;
    MenuRelay* relay = guest.Panel();
    relay->btnAtualizar->Press();
    if (!RunUntil(
            both, [&] { return FirstRowJoin(*guest.Panel()) != nullptr; }, 15))
        return phases;
    Button* join = FirstRowJoin(*guest.Panel());

    const auto pressed = Clock::now();
    join->Press();
    std::string lastText;
    auto note = [&] {
        MenuRelay* r = guest.Panel();
        if (!r || !r->loadingText) return;
        const std::string& text = r->loadingText->text;
        if (text != lastText) {
            lastText = text;
            phases.marks.push_back({text, MsSince(pressed)});
        }
    };
    note();
    // The joiner's first frame in the online world: a frame has run with it active.
    bool arrived = RunUntil(both, [&] {
        note();
        return guest.InScene("Online");
    });
    if (!arrived) return phases;
    phases.total = MsSince(pressed);

    return phases;
}

// The host's room, created from its Salas tab and marked ready in its online world.
bool HostRoom(Player& host, std::vector<Player*> both) {
    if (!OpenSalas(host, both)) {
        std::printf("the host's Salas tab never came up\n");
        return false;
    }
    host.Panel()->inputNomeSala->SetTextWithoutNotify("Sala da Medida");
    host.Panel()->btnCriar->Press();
    if (!RunUntil(both, [&] { return host.InScene("Online") && host.Ready(); })) {
        std::printf("the host never reached a ready room\n");
        return false;
    }
    return true;
}

// Both games quit as the executable quits: the host's room is deleted on the way, the process's
// services client is let go before the worlds it answers through.
void Quit(Player& host, Player& guest) {
    for (Player* p : {&guest, &host}) {
        p->world->MakeCurrent();
        p->world->SendApplicationQuit();
        online::FinishPendingDeletions(*p->world, 2);
    }
    online::ResetServices();
    for (int i = 0; i < 3; ++i)
        for (Player* p : {&guest, &host}) p->world->Frame(0);
}

}  // namespace
}  // namespace boleia

int main(int argc, char** argv) {
    using namespace boleia;
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    Log::SetPrintLevel(LogLevel::Warning);

    // A fresh pair of games for every join, as two players who start the game and meet.
    std::vector<double> totals, hostMs;
    for (int i = 0; i < runs; ++i) {
        Phases p;
        Log::Clear();
        {
            Player host("Anfitriao");
            Player guest("Convidado");
            std::vector<Player*> both{&host, &guest};
            const auto created = Clock::now();
            if (!HostRoom(host, both)) return 1;
            hostMs.push_back(MsSince(created));
            p = JoinOnce(host, guest);
            Quit(host, guest);
        }
        if (p.total < 0) {
            std::printf("join %d: never reached the host's world\n", i + 1);
            return 1;
        }
        totals.push_back(p.total);
        std::string line;
        for (const auto& [text, ms] : p.marks) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "  %.0f \"%s\"", ms, text.c_str());
            line += buf;
        }
        std::printf("join %2d: %.0f ms;%s\n", i + 1, p.total, line.c_str());
        std::fflush(stdout);
    }
    services::StopEmbeddedServices();

    std::sort(totals.begin(), totals.end());
    std::sort(hostMs.begin(), hostMs.end());
    const double median = totals[totals.size() / 2];
    std::printf("host, from \"Criar sala\" to a ready room: median %.0f ms\n",
                hostMs[hostMs.size() / 2]);
    std::printf(
        "press to first frame in the host's world: median %.0f ms, min %.0f ms, max %.0f ms "
        "(%d joins)\n",
        median, totals.front(), totals.back(), runs);
    std::printf("room_join: %.0f ms\n", median);
    return 0;
}

// A full online room in the real game: one host and 31 bots (headless game processes driven
// by scripts) on loopback through a boleia-services daemon's relay. Every bot joins from the
// room list, takes a city, drives to a depot of it, takes a trailer job, couples and says
// "pronto" in the chat; once all have, the host and the first bot measure their network layer
// for 60 s while the bots drive their routes.
//
// Prints the host's time per network tick (median, p99: the layer's receive handling plus the
// tick's collecting, encoding and sending), the bytes per second per remote truck with its
// trailer (sent by the host, received by the first bot), both processes' resident memory, and
// last `room_32: host X ms per tick, Y bytes/s per remote truck`.
//
//   room_32 [--players N] [--seconds S] [--keep]   (N from 2 to 32, default 32; S default 60)
//   room_32 --soak S [--players N] [--keep]        (players coming and going: room_32_soak.cpp)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "room_32_soak.h"
#include "room_processes.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using boleia::bench::FreePort;
using boleia::bench::Spawn;

namespace {

std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Depot sites by city, as content/data/freight.json names them.
struct Depot {
    const char* site;
    const char* city;
};
const Depot kDepots[] = {
    {"sao_paulo_1", "São Paulo"},
    {"sao_paulo_2", "São Paulo"},
    {"sao_paulo_3", "São Paulo"},
    {"campinas_1", "Campinas"},
    {"campinas_2", "Campinas"},
    {"santos_1", "Santos"},
    {"santos_2", "Santos"},
    {"sorocaba_1", "Sorocaba"},
    {"sorocaba_2", "Sorocaba"},
    {"ribeirao_preto_1", "Ribeirão Preto"},
    {"ribeirao_preto_2", "Ribeirão Preto"},
    {"rio_de_janeiro_1", "Rio de Janeiro"},
    {"rio_de_janeiro_2", "Rio de Janeiro"},
    {"belo_horizonte_1", "Belo Horizonte"},
    {"belo_horizonte_2", "Belo Horizonte"},
    {"curitiba_1", "Curitiba"},
    {"curitiba_2", "Curitiba"},
    {"uberlandia_1", "Uberlândia"},
    {"uberlandia_2", "Uberlândia"},
    {"goiania_1", "Goiânia"},
    {"goiania_2", "Goiânia"},
};

std::string BotName(int i) {
    char b[16];
    std::snprintf(b, sizeof b, "Bot%02d", i);
    return b;
}

std::string JoinLines() {
    return "set-pref GameMode string ON\n"
           "wait-scene Menu 120\n"
           "click MenuModeSelector.btnJogar\n"
           "wait-active MenuRelay.loadingPanel false 300\n";
}

std::string HostScript(int players, int seconds, const fs::path& out) {
    std::string s = JoinLines();
    s = "set-pref PLAYER_NAME string Anfitriao\n" + s;
    s += "set-field MenuRelay.maxPlayers " + std::to_string(players) + "\n";
    s += "type MenuRelay.inputNomeSala \"Sala 32\"\nclick MenuRelay.btnCriar\n";
    s += "wait-scene Online 300\nwait-active TruckSpawnerNetworked.painelCidades true 120\n";
    s += "click \"TruckSpawnerNetworked.painelCidades/Cidade_São Paulo\"\nwait-exists #Truck 120\n";
    // Bots start 1.5 s apart: once the first is ready the others follow within minutes, and
    // one that the loaded machine dropped while joining costs the run four minutes, not hours.
    for (int i = 1; i < players; ++i)
        s += "wait-log \"[CHAT] " + BotName(i) + ": pronto\" " + (i == 1 ? "1500" : "240") + "\n";
    // The measuring bot starts its window on the host's word.
    s += "click ChatManager/BtnChat\ntype ChatManager/PainelChat/chatInput medir\n";
    s += "click ChatManager/PainelChat/sendButton\nclick ChatManager/BtnChat\n";
    s += "net-stats-start\nwait " + std::to_string(seconds) + "\n";
    s += "net-stats " + out.string() + "\n";
    return s;
}

std::string BotScript(int i, int seconds, const fs::path& out) {
    const Depot& d = kDepots[(i - 1) % (sizeof kDepots / sizeof kDepots[0])];
    // Bots drive without road traffic: 31 processes each running their own would only load
    // the machine, and a car parked in a depot's lane would block a bot's coupling.
    std::string s = "set-pref PLAYER_NAME string " + BotName(i) + "\n" +
                    "set-pref TrafficEnabled int 0\n" + JoinLines();
    s += "click MenuRelay.btnAtualizar\nwait-exists MenuRelay.content/#0/BtnEntrar 120\n";
    s += "click MenuRelay.content/#0/BtnEntrar\nwait-scene Online 300\n";
    s += "wait-active TruckSpawnerNetworked.painelCidades true 180\n";
    s += std::string("click \"TruckSpawnerNetworked.painelCidades/Cidade_") + d.city + "\"\n";
    s += "wait-exists #Truck 120\nwait 2\n";
    s += std::string("drive-to Map/Depots/") + d.site + "/Start 400\nstop\nwait 1\n";
    s += "click **/PainelConfirmarFretes/btnVerFretes\nclick **/ContentFretes/#0\n";
    s += "wait-exists #Trailer 60\ncouple 300\n";
    s += "click ChatManager/BtnChat\ntype ChatManager/PainelChat/chatInput pronto\n";
    s += "click ChatManager/PainelChat/sendButton\nclick ChatManager/BtnChat\n";
    if (i == 1) {
        // The measuring bot waits for the host's word, then drives through the window.
        s += "wait-log \"[CHAT] Anfitriao: medir\" 3000\n";
        s += "net-stats-start\ndrive-route " + std::to_string(seconds) + "\n";
        s += "net-stats " + out.string() + "\n";
    }
    // A bot that arrives stays in the room (parked) until the run ends.
    s += "drive-route 3000\nwait 3000\n";
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (boleia::bench::WantsSoak(argc, argv)) return boleia::bench::RunSoak(argc, argv);
    int players = 32, seconds = 60;
    bool keep = false;
    for (int a = 1; a < argc; ++a) {
        std::string arg = argv[a];
        if (arg == "--players" && a + 1 < argc)
            players = std::atoi(argv[++a]);
        else if (arg == "--seconds" && a + 1 < argc)
            seconds = std::atoi(argv[++a]);
        else if (arg == "--keep")
            keep = true;
    }
    players = std::max(2, std::min(players, 32));
    const fs::path dir = fs::temp_directory_path() / ("room_32." + std::to_string(getpid()));
    fs::create_directories(dir);
    const int http = FreePort(SOCK_STREAM), relay = FreePort(SOCK_DGRAM),
              secure = FreePort(SOCK_DGRAM);
    pid_t daemon = Spawn({BOLEIA_SERVICES_BIN, "--http-port", std::to_string(http), "--relay-port",
                          std::to_string(relay), "--relay-secure-port", std::to_string(secure),
                          "--secret-file", (dir / "secret").string(), "--log-level", "warning"},
                         dir / "services.log");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string address = "servicesAddress=http://127.0.0.1:" + std::to_string(http);
    auto game = [&](const std::string& name, const std::string& script) {
        const fs::path file = dir / (name + ".script");
        std::ofstream(file) << script;
        return Spawn({BOLEIA_GAME_BIN, "--headless", "--script", file.string(), "--data-dir",
                      (dir / name).string(), "--seed", "7", "--culture", "pt-BR", "--set", address},
                     dir / (name + ".log"));
    };
    const fs::path hostOut = dir / "host.json", botOut = dir / "bot01.json";
    pid_t host = game("host", HostScript(players, seconds, hostOut));
    std::this_thread::sleep_for(std::chrono::seconds(15));  // the room is up and listed
    std::vector<pid_t> bots;
    for (int i = 1; i < players; ++i) {
        bots.push_back(game(BotName(i), BotScript(i, seconds, botOut)));
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
    std::printf("room_32: %d players started (logs in %s)\n", players, dir.c_str());
    std::fflush(stdout);

    const auto deadline = Clock::now() + std::chrono::minutes(40);
    int status = 0;
    bool hostDone = false;
    while (Clock::now() < deadline) {
        if (waitpid(host, &status, WNOHANG) == host) {
            hostDone = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    // The first bot writes its figures a moment after the host.
    for (int k = 0; k < 30 && !fs::exists(botOut); ++k)
        std::this_thread::sleep_for(std::chrono::seconds(1));
    if (!hostDone) kill(host, SIGKILL), waitpid(host, nullptr, 0);
    for (pid_t b : bots) kill(b, SIGTERM);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    for (pid_t b : bots) kill(b, SIGKILL), waitpid(b, nullptr, 0);
    kill(daemon, SIGTERM);
    waitpid(daemon, nullptr, 0);

    if (!fs::exists(hostOut)) {
        std::printf("room_32: n/a (the host wrote no figures; see %s/host.log)\n", dir.c_str());
        return 1;
    }
    const auto h = nlohmann::json::parse(Read(hostOut));
    const double hostSeconds = std::max(1e-3, h["seconds"].get<double>());
    // Each client sees every other connected player's rig (a bot dropped while joining is not
    // among them).
    const int remote = std::max(1, std::min(players, h["clients"].get<int>()) - 1);
    const double hostPerTruck =
        h["bytes_sent"].get<double>() / hostSeconds / double(remote) / double(remote);
    // A bot's script goes on past a failed line: coupled means it said "pronto" and its
    // `couple` line did not fail.
    int coupled = 0;
    for (int i = 1; i < players; ++i) {
        const std::string log = Read(dir / (BotName(i) + ".log"));
        if (log.find(BotName(i) + ": pronto") != std::string::npos &&
            log.find(": couple 300:") == std::string::npos)
            ++coupled;
    }
    std::printf("%d of %d bots coupled their trailer\n", coupled, players - 1);
    std::printf("host: %d clients, %d network objects, %zu ticks in %.0f s\n",
                h["clients"].get<int>() - 1, h["objects"].get<int>(), h["ticks"].get<size_t>(),
                hostSeconds);
    std::printf("host CPU per network tick: median %.3f ms, p99 %.3f ms\n",
                h["tick_ms_median"].get<double>(), h["tick_ms_p99"].get<double>());
    std::printf("host sent %.0f bytes/s = %.0f bytes/s per client per remote truck\n",
                h["bytes_sent"].get<double>() / hostSeconds, hostPerTruck);
    std::printf("host RSS %.0f MB\n", h["rss_kb"].get<double>() / 1024);
    double perTruck = hostPerTruck;
    if (fs::exists(botOut)) {
        const auto b = nlohmann::json::parse(Read(botOut));
        const double s = std::max(1e-3, b["seconds"].get<double>());
        perTruck = b["bytes_received"].get<double>() / s / double(remote);
        std::printf(
            "Bot01 received %.0f bytes/s from %d remote trucks = %.0f bytes/s per "
            "remote truck; RSS %.0f MB\n",
            b["bytes_received"].get<double>() / s, remote, perTruck,
            b["rss_kb"].get<double>() / 1024);
    } else {
        std::printf("Bot01 wrote no figures: the per-truck figure is the host's\n");
    }
    if (!keep) fs::remove_all(dir);
    std::printf("room_32: host %.2f ms per tick, %.0f bytes/s per remote truck\n",
                h["tick_ms_median"].get<double>(), perTruck);
    return 0;
}

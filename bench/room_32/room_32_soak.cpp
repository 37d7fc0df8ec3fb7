// The soak of the online room: one host and up to 31 headless game processes in one room through
// a boleia-services daemon's relay, kept up for S seconds while players come and go.
//
// Most bots ("stayers") join once, take a truck, hold the throttle and stay until the host is
// gone. A few slots churn: a bot joins, plays a few seconds and then leaves, either by the pause
// menu's Menu button or by being killed (SIGKILL, a phone losing power); a new bot takes the slot
// at once, so somebody joins or leaves every few seconds. One place of the room stays free so
// that a newcomer is never refused while the host still counts a killed bot.
//
// Fails (exit 1) on any crash (a game or the daemon ending by a signal it was not sent), on the
// host's resident memory growing more than 10 % between the end of the soak's first minute and
// its end, and on any stayer still outside the menu 60 s after the host was ended (SIGTERM).
// Prints its figures, and last
// `room_32 soak: S s, J joins, L leaves, host RSS +G % after the first minute, K/N clients back
// in the menu, C crashes`.
#include "room_32_soak.h"
#include "room_processes.h"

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
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace boleia::bench {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kChurnSlots = 4;
constexpr double kBackToMenuSeconds = 60;

// Resident memory of a process in kB, 0 once it is gone.
long RssKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

const char* const kCities[] = {"São Paulo", "Campinas",   "Santos",        "Sorocaba",
                               "Curitiba",  "Uberlândia", "Belo Horizonte"};

std::string JoinScript(const std::string& name, int n) {
    std::string s = "set-pref PLAYER_NAME string " + name + "\n";
    s += "set-pref GameMode string ON\nwait-scene Menu 120\nclick MenuModeSelector.btnJogar\n";
    s += "wait-active MenuRelay.loadingPanel false 300\n";
    s += "click MenuRelay.btnAtualizar\nwait-exists MenuRelay.content/#0/BtnEntrar 120\n";
    s += "click MenuRelay.content/#0/BtnEntrar\nwait-scene Online 300\n";
    s += "wait-active TruckSpawnerNetworked.painelCidades true 180\n";
    s += std::string("click \"TruckSpawnerNetworked.painelCidades/Cidade_") +
         kCities[n % (sizeof kCities / sizeof kCities[0])] + "\"\n";
    s += "wait-exists #Truck 120\n";
    return s;
}

// A stayer drives off and stays until the host is gone; its script ends (exit 0) once it is
// back in the menu.
std::string StayerScript(const std::string& name, int n) {
    return JoinScript(name, n) + "wait 2\nhold Up\nwait-scene Menu 100000\nrelease Up\nwait 1\n";
}

// A churning bot that leaves by the pause menu after `seconds` in the world.
std::string LeaverScript(const std::string& name, int n, int seconds) {
    return JoinScript(name, n) + "hold Up\nwait " + std::to_string(seconds) +
           "\nrelease Up\nclick **/Pausa\nclick **/GoToMenu\nwait-scene Menu 60\nwait 1\n";
}

std::string HostScript(int players) {
    std::string s = "set-pref PLAYER_NAME string Anfitriao\n";
    s += "set-pref GameMode string ON\nwait-scene Menu 120\nclick MenuModeSelector.btnJogar\n";
    s += "wait-active MenuRelay.loadingPanel false 300\n";
    s += "set-field MenuRelay.maxPlayers " + std::to_string(players) + "\n";
    s += "type MenuRelay.inputNomeSala \"Sala Soak\"\nclick MenuRelay.btnCriar\n";
    s += "wait-scene Online 300\nwait-active TruckSpawnerNetworked.painelCidades true 120\n";
    s += "click \"TruckSpawnerNetworked.painelCidades/Cidade_São Paulo\"\n";
    s += "wait-exists #Truck 120\nwait 100000\n";
    return s;
}

struct Bot {
    std::string name;
    pid_t pid = -1;
    bool stayer = false;
    bool toBeKilled = false;  // a churner the soak kills instead of letting it leave
    Clock::time_point started, killAt;
    int exit = -2;  // -2 running; exit code; 128 + signal
};

// The host's last "[MP] Jogadores na sala: N/M", read from where the last call stopped.
struct HostCount {
    fs::path log;
    std::streamoff offset = 0;
    int players = 0, least = 1 << 20, most = 0;

    void Read() {
        std::ifstream in(log);
        in.seekg(offset);
        std::string line;
        while (std::getline(in, line)) {
            if (in.eof()) break;  // a line still being written
            offset = in.tellg();
            const std::string tag = "[MP] Jogadores na sala: ";
            size_t at = line.find(tag);
            if (at == std::string::npos) continue;
            players = std::atoi(line.c_str() + at + tag.size());
        }
    }
};

int Reap(Bot& b) {
    if (b.pid < 0) return b.exit;
    int status = 0;
    if (waitpid(b.pid, &status, WNOHANG) != b.pid) return -2;
    b.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    b.pid = -1;
    return b.exit;
}

}  // namespace

bool WantsSoak(int argc, char** argv) {
    for (int a = 1; a < argc; ++a)
        if (std::string(argv[a]) == "--soak") return true;
    return false;
}

int RunSoak(int argc, char** argv) {
    int players = 32, seconds = 600;
    bool keep = false;
    for (int a = 1; a < argc; ++a) {
        std::string arg = argv[a];
        if (arg == "--soak" && a + 1 < argc)
            seconds = std::atoi(argv[++a]);
        else if (arg == "--players" && a + 1 < argc)
            players = std::atoi(argv[++a]);
        else if (arg == "--keep")
            keep = true;
    }
    players = std::max(kChurnSlots + 3, std::min(players, 32));
    seconds = std::max(90, seconds);
    const int stayers = players - 2 - kChurnSlots;  // and one free place
    std::mt19937 random(21);

    const fs::path dir = fs::temp_directory_path() / ("room_32_soak." + std::to_string(getpid()));
    fs::create_directories(dir);
    const int http = FreePort(SOCK_STREAM), relay = FreePort(SOCK_DGRAM),
              secure = FreePort(SOCK_DGRAM);
    pid_t daemon = Spawn({BOLEIA_SERVICES_BIN, "--http-port", std::to_string(http), "--relay-port",
                          std::to_string(relay), "--relay-secure-port", std::to_string(secure),
                          "--secret-file", (dir / "secret").string(), "--log-level", "warning"},
                         dir / "services.log");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string address = "servicesAddress=http://127.0.0.1:" + std::to_string(http);
    int games = 0;
    auto game = [&](const std::string& name, const std::string& script) {
        const std::string file = name + "-" + std::to_string(games++);
        std::ofstream(dir / (file + ".script")) << script;
        return Spawn({BOLEIA_GAME_BIN, "--headless", "--script",
                      (dir / (file + ".script")).string(), "--data-dir", (dir / file).string(),
                      "--seed", "7", "--culture", "pt-BR", "--set", address},
                     dir / (file + ".log"));
    };

    pid_t host = game("host", HostScript(players));
    HostCount count{dir / "host-0.log"};
    std::this_thread::sleep_for(std::chrono::seconds(15));  // the room is up and listed
    std::vector<Bot> bots;
    for (int i = 0; i < stayers; ++i) {
        Bot b;
        b.name = "Fica" + std::to_string(i + 1);
        b.stayer = true;
        b.pid = game(b.name, StayerScript(b.name, i));
        b.started = Clock::now();
        bots.push_back(b);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
    // The soak's clock starts once the stayers are in (or after 5 minutes of trying).
    const auto fillDeadline = Clock::now() + std::chrono::minutes(5);
    while (Clock::now() < fillDeadline) {
        count.Read();
        if (count.players >= stayers + 1) break;
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    std::printf("room_32 soak: %d stayers in (host counts %d), %d churning slots, logs in %s\n",
                stayers, count.players, kChurnSlots, dir.c_str());
    std::fflush(stdout);

    int joins = 0, graceful = 0, killed = 0, churnFailures = 0, crashes = 0;
    std::vector<std::string> findings;
    auto newChurner = [&](int slot) {
        Bot b;
        b.name = "Passa" + std::to_string(slot + 1);
        b.toBeKilled = random() % 2 == 0;
        const int stay = 5 + int(random() % 20);
        b.started = Clock::now();
        b.killAt = b.started + std::chrono::seconds(25 + random() % 35);
        b.pid = game(b.name, b.toBeKilled ? StayerScript(b.name, slot + stayers)
                                          : LeaverScript(b.name, slot + stayers, stay));
        ++joins;
        return b;
    };
    std::vector<Bot> churn;
    for (int s = 0; s < kChurnSlots; ++s) {
        churn.push_back(newChurner(s));
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }

    const auto begin = Clock::now();
    const auto end = begin + std::chrono::seconds(seconds);
    long rssAtMinute = 0, rssPeak = 0, rssEnd = 0;
    bool hostLost = false;
    while (Clock::now() < end) {
        const double t = std::chrono::duration<double>(Clock::now() - begin).count();
        const long rss = RssKb(host);
        if (t >= 60 && rssAtMinute == 0) rssAtMinute = rss;
        if (rssAtMinute) rssPeak = std::max(rssPeak, rss);
        if (rss) rssEnd = rss;
        count.Read();
        count.least = std::min(count.least, count.players);
        count.most = std::max(count.most, count.players);
        int status = 0;
        if (waitpid(host, &status, WNOHANG) == host) {
            findings.push_back(
                "the host ended during the soak (" +
                std::string(WIFSIGNALED(status) ? "signal " : "exit ") +
                std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status)) + ")");
            ++crashes;
            hostLost = true;
            break;
        }
        if (waitpid(daemon, &status, WNOHANG) == daemon) {
            findings.push_back("the services daemon ended during the soak");
            ++crashes;
            break;
        }
        for (Bot& b : bots)
            if (Reap(b) >= 0 && b.stayer) {
                findings.push_back(b.name + " ended before its host (" + std::to_string(b.exit) +
                                   ")");
                if (b.exit > 128) ++crashes;
                b.stayer = false;  // reported once
            }
        for (int s = 0; s < kChurnSlots; ++s) {
            Bot& b = churn[size_t(s)];
            if (b.toBeKilled && b.pid > 0 && Clock::now() >= b.killAt) {
                kill(b.pid, SIGKILL);
                waitpid(b.pid, nullptr, 0);
                b.pid = -1;
                ++killed;
                churn[size_t(s)] = newChurner(s);
                continue;
            }
            const int code = Reap(b);
            if (code == -2) continue;
            if (code == 0) {
                ++graceful;
            } else {
                ++churnFailures;
                if (code > 128) ++crashes;
                findings.push_back(b.name + " (slot " + std::to_string(s + 1) + ") ended with " +
                                   std::to_string(code));
            }
            churn[size_t(s)] = newChurner(s);
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    const double soaked = std::chrono::duration<double>(Clock::now() - begin).count();

    // The end: the churners go, then the host; every stayer must reach the menu.
    for (Bot& b : churn)
        if (b.pid > 0) kill(b.pid, SIGKILL), waitpid(b.pid, nullptr, 0);
    if (!hostLost) kill(host, SIGTERM), waitpid(host, nullptr, 0);
    const auto hostEnded = Clock::now();
    int back = 0, waiting = 0;
    double lastBack = 0;
    for (const Bot& b : bots) waiting += b.pid > 0;
    const int expected = waiting;
    while (waiting > 0 &&
           Clock::now() < hostEnded + std::chrono::duration<double>(kBackToMenuSeconds)) {
        for (Bot& b : bots) {
            if (b.pid < 0) continue;
            const int code = Reap(b);
            if (code == -2) continue;
            --waiting;
            if (code == 0) {
                ++back;
                lastBack = std::chrono::duration<double>(Clock::now() - hostEnded).count();
            } else {
                if (code > 128) ++crashes;
                findings.push_back(b.name + " ended with " + std::to_string(code) +
                                   " instead of reaching the menu");
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    for (Bot& b : bots)
        if (b.pid > 0) {
            findings.push_back(b.name + " still outside the menu " +
                               std::to_string(int(kBackToMenuSeconds)) + " s after its host");
            kill(b.pid, SIGKILL);
            waitpid(b.pid, nullptr, 0);
        }
    kill(daemon, SIGTERM);
    int status = 0;
    waitpid(daemon, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) != SIGTERM) {
        findings.push_back("the services daemon crashed (signal " +
                           std::to_string(WTERMSIG(status)) + ")");
        ++crashes;
    }

    const double growth = rssAtMinute ? (double(rssEnd) / double(rssAtMinute) - 1) * 100 : 0;
    std::printf("soak: %.0f s, players in the room from %d to %d (of %d places)\n", soaked,
                count.least == 1 << 20 ? 0 : count.least, count.most, players);
    std::printf("churn: %d joins, %d left by the Menu button, %d killed, %d failed their script\n",
                joins, graceful, killed, churnFailures);
    std::printf(
        "host RSS: %.1f MB after the first minute, %.1f MB peak, %.1f MB at the end "
        "(%+.1f %%)\n",
        double(rssAtMinute) / 1024, double(rssPeak) / 1024, double(rssEnd) / 1024, growth);
    std::printf("end: %d/%d stayers back in the menu, the last %.1f s after the host ended\n", back,
                expected, lastBack);
    for (const std::string& f : findings) std::printf("finding: %s\n", f.c_str());
    // A bot whose script failed earlier (a join that did not complete) is a finding; it does not
    // fail the soak, which is about crashes, memory and the way back to the menu.
    const bool ok = crashes == 0 && rssAtMinute > 0 && growth <= 10 && back == expected;
    if (ok && !keep) fs::remove_all(dir);
    std::printf(
        "room_32 soak: %.0f s, %d joins, %d leaves, host RSS %+.1f %% after the first minute, "
        "%d/%d clients back in the menu, %d crashes%s\n",
        soaked, joins, graceful + killed, growth, back, expected, crashes, ok ? "" : " — FAILED");
    return ok ? 0 : 1;
}

}  // namespace boleia::bench

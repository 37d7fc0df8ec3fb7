// lobby_query --redis: the room panel's listing over HTTP against two boleia-services
// daemons that share a redis-server of the benchmark's own, with 10,000 rooms; and how
// busy the idle daemons and Redis are with those rooms in store. Prints
// "lobby_query --redis 10000 rooms, 2 instances: X queries/s" last.
//
// The rooms are written straight into Redis through the services library, and the
// players' tokens are signed here with a key published in the same store (as a third
// instance would), so neither sign-in limits nor room caps shape the figure.
#include "lobby_query_redis.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../loopback_port.h"
#include "services/auth.h"
#include "services/lobby.h"
#include "services/store.h"

extern char** environ;

namespace {

using namespace boleia::services;
using nlohmann::json;
using Steady = std::chrono::steady_clock;
using boleia::bench::FreePort;

constexpr int kRooms = 10'000;
constexpr int kPlayers = 2'000;  // the per-player rate limit (20/s) never binds
constexpr int kConnectionsPerInstance = 8;

pid_t Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

void Stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

double CpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return static_cast<double>(utime + stime) / sysconf(_SC_CLK_TCK);
}

struct Daemon {
    pid_t pid = -1;
    int http = 0;
};

Daemon StartDaemon(const std::string& redis, const std::string& id,
                   const std::filesystem::path& dir) {
    Daemon d;
    d.http = FreePort(SOCK_STREAM);
    d.pid = Spawn({BOLEIA_SERVICES_BIN, "--http-port", std::to_string(d.http), "--relay-port",
                   std::to_string(FreePort(SOCK_DGRAM)), "--relay-secure-port",
                   std::to_string(FreePort(SOCK_DGRAM)), "--secret-file",
                   (dir / (id + ".secret")).string(), "--redis", redis, "--instance-id", id,
                   "--log-level", "error"});
    httplib::Client probe("127.0.0.1", d.http);
    for (int i = 0; i < 250 && !probe.Get("/healthz"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return d;
}

// Queries per second of `body` over every connection for `seconds`; *bad counts answers
// that fail, and those of the ones read that are not a full page (a wrong figure would
// otherwise look fast). Reading every answer here would take CPU from the daemons.
double QueriesPerSecond(const std::vector<Daemon>& daemons, const std::vector<std::string>& tokens,
                        const json& body, size_t expected, double seconds, long* bad) {
    std::atomic<long> done{0}, wrong{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    const std::string text = body.dump();
    const int connections = static_cast<int>(daemons.size()) * kConnectionsPerInstance;
    for (int c = 0; c < connections; ++c)
        threads.emplace_back([&, c] {
            httplib::Client api("127.0.0.1", daemons[static_cast<size_t>(c) % daemons.size()].http);
            api.set_keep_alive(true);
            api.set_tcp_nodelay(true);
            for (size_t i = static_cast<size_t>(c); !stop; i += static_cast<size_t>(connections)) {
                const std::string& token = tokens[i % tokens.size()];
                auto res = api.Post("/v1/lobbies/query", {{"Authorization", "Bearer " + token}},
                                    text, "application/json");
                ++done;
                if (!res || res->status != 200) {
                    ++wrong;
                    continue;
                }
                if (i % 8 != static_cast<size_t>(c) % 8) continue;  // read one answer in 8
                json answer = json::parse(res->body, nullptr, false);
                if (!answer.is_object() || answer["results"].size() != expected) ++wrong;
            }
        });
    const auto start = Steady::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (auto& t : threads) t.join();
    const double elapsed = std::chrono::duration<double>(Steady::now() - start).count();
    *bad += wrong;
    return done / elapsed;
}

}  // namespace

int RunRedisLobbyBench() {
    signal(SIGPIPE, SIG_IGN);
    const int redisPort = FreePort(SOCK_STREAM);
    const std::string redis = "127.0.0.1:" + std::to_string(redisPort);
    pid_t redisPid = Spawn({"redis-server", "--port", std::to_string(redisPort), "--bind",
                            "127.0.0.1", "--save", "", "--appendonly", "no"});
    std::unique_ptr<Store> store;
    std::string error;
    for (int i = 0; i < 200 && !store; ++i) {
        store = MakeRedisStore(redis, "boleia", &error);
        if (!store) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (redisPid <= 0 || !store) {
        std::printf("lobby_query --redis: n/a (redis-server did not start: %s)\n", error.c_str());
        Stop(redisPid);
        return 1;
    }
    const auto dir =
        std::filesystem::temp_directory_path() / ("boleia-lobby-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::vector<Daemon> daemons = {StartDaemon(redis, "alpha", dir),
                                   StartDaemon(redis, "beta", dir)};

    // The rooms, shaped like the game's: a few public values and one for members.
    const Clock& clock = SystemClock::Instance();
    LobbyService lobby(*store, clock);
    const auto fillStart = Steady::now();
    for (int i = 0; i < kRooms; ++i) {
        std::map<std::string, DataValue> data = {
            {"joinCode", {"ABC" + std::to_string(100 + i % 900), Visibility::Public}},
            {"version", {"1.0.9", Visibility::Public}},
            {"ready", {i % 3 ? "1" : "0", Visibility::Public}},
            {"START_KEY", {"SECRET", Visibility::Member}}};
        lobby.Create("host" + std::to_string(i), "Sala_" + std::to_string(1000 + i), 2 + i % 30,
                     i % 10 == 0, data);
    }
    const double fillSeconds = std::chrono::duration<double>(Steady::now() - fillStart).count();
    AuthService auth(*store, clock, RandomBytes(32), 3'600'000);
    std::vector<std::string> tokens;
    for (int i = 0; i < kPlayers; ++i) tokens.push_back(auth.SignInAnonymous("", "").token);

    // Idle: nobody asks anything; the daemons only sweep and renew.
    std::vector<pid_t> watched = {daemons[0].pid, daemons[1].pid, redisPid};
    std::vector<double> cpu0;
    for (pid_t p : watched) cpu0.push_back(CpuSeconds(p));
    const double idleSeconds = 3.0;
    std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
    std::vector<double> idle;
    for (size_t i = 0; i < watched.size(); ++i)
        idle.push_back(100.0 * (CpuSeconds(watched[i]) - cpu0[i]) / idleSeconds);

    // The store's share: the same listing through the library here, one query at a time.
    QueryOptions panel;
    panel.count = 25;
    long direct = 0;
    const auto directStart = Steady::now();
    while (Steady::now() - directStart < std::chrono::seconds(1)) {
        if (lobby.Query("guest", panel).rooms.size() != 25) break;
        ++direct;
    }
    const double directUs =
        1e6 * std::chrono::duration<double>(Steady::now() - directStart).count() / direct;

    long bad = 0;
    const json byName = {{"filters", {{{"field", "name"}, {"op", "EQ"}, {"value", "Sala_5555"}}}}};
    const double named = QueriesPerSecond(daemons, tokens, byName, 1, 2.0, &bad);
    std::vector<double> busy0;
    for (pid_t p : watched) busy0.push_back(CpuSeconds(p));
    const double listingSeconds = 3.0;
    const double listing =
        QueriesPerSecond(daemons, tokens, {{"count", 25}}, 25, listingSeconds, &bad);
    // CPU per query: what the figure would be on a machine with cores to spare.
    const double queries = listing * listingSeconds;
    const double daemonUs =
        1e6 * (CpuSeconds(watched[0]) - busy0[0] + CpuSeconds(watched[1]) - busy0[1]) / queries;
    const double redisUs = 1e6 * (CpuSeconds(watched[2]) - busy0[2]) / queries;

    for (const auto& d : daemons) Stop(d.pid);
    Stop(redisPid);
    std::filesystem::remove_all(dir);

    std::printf("lobby_query --redis: %d rooms written in %.0f ms (%.0f creates/s)\n", kRooms,
                fillSeconds * 1e3, kRooms / fillSeconds);
    std::printf(
        "lobby_query --redis: idle with %d rooms: alpha %.1f %%, beta %.1f %%, redis %.1f %% "
        "of a core\n",
        kRooms, idle[0], idle[1], idle[2]);
    std::printf("lobby_query --redis: by name (one room): %.0f queries/s\n", named);
    std::printf("lobby_query --redis: listing CPU per query: daemons %.0f us, redis %.0f us\n",
                daemonUs, redisUs);
    std::printf("lobby_query --redis: the listing from Redis without HTTP: %.0f us a query\n",
                directUs);
    if (bad > 0) std::printf("lobby_query --redis: %ld answers were not a full page\n", bad);
    std::printf("lobby_query --redis %d rooms, 2 instances: %.0f queries/s\n", kRooms, listing);
    return bad > 0 ? 1 : 0;
}

// Lobby speed: queries per second over 10,000 rooms, creates per second (filling the
// lobby, then into a fresh store for a second), and the memory the rooms take. Prints
// "lobby_query 10000 rooms: X queries/s" last. With --redis, the same rooms in Redis
// behind two daemons instead (lobby_query_redis.cpp).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "lobby_query_redis.h"
#include "services/lobby.h"
#include "services/store.h"

namespace {

using namespace boleia::services;

constexpr int kRooms = 10'000;

// Resident memory in KiB. stol skips the blanks after the label and stops before the unit; without
// a VmRSS line the result is 0.
long RssKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// A lobby with kRooms rooms shaped like the game's: a few public values each.
struct Lobby {
    ManualClock clock;
    std::unique_ptr<Store> store = MakeMemoryStore();
    // Built from the store and the clock, so it must stay declared after both: members are
    // initialised in declaration order and destroyed in reverse.
    LobbyService lobby{*store, clock};
    Lobby() {
        for (int i = 0; i < kRooms; ++i) Add(i);
    }
    void Add(int i) {
        std::map<std::string, DataValue> data = {
            {"joinCode", {"ABC" + std::to_string(100 + i % 900), Visibility::Public}},
            {"version", {"1.0.9", Visibility::Public}},
            {"ready", {i % 3 ? "1" : "0", Visibility::Public}},
            {"START_KEY", {"SECRET", Visibility::Member}}};
        // Names are unique but join codes repeat every 900 rooms: room 4555 is Sala_5555, the one
        // BM_QueryByName asks for, with code ABC155 and 27 as the third argument.
        lobby.Create("host" + std::to_string(i), "Sala_" + std::to_string(1000 + i), 2 + i % 30,
                     i % 10 == 0, data);
        // One step per room gives each its own time, so the rooms span ten seconds of this clock
        // rather than sharing one instant.
        clock.AdvanceMs(1);
    }
};

// Filled on the first call and kept to the end of the process. main makes that first call between
// its two memory readings, so an earlier one would spoil both the memory and the fill figures.
Lobby& Shared() {
    static Lobby lobby;
    return lobby;
}

// The room panel's listing: 25 rooms, service order.
QueryOptions Listing() {
    QueryOptions q;
    q.count = 25;
    return q;
}

void BM_QueryListing(benchmark::State& state) {
    Lobby& l = Shared();
    for (auto _ : state) benchmark::DoNotOptimize(l.lobby.Query("guest", Listing()));
}
BENCHMARK(BM_QueryListing);

void BM_QueryByName(benchmark::State& state) {
    Lobby& l = Shared();
    QueryOptions q;
    q.filters.push_back({FilterField::Name, FilterOp::EQ, "Sala_5555"});
    for (auto _ : state) benchmark::DoNotOptimize(l.lobby.Query("guest", q));
}
BENCHMARK(BM_QueryByName);

// One iteration is two queries, the second following the first page's token under the same filter
// and order. Slots above -1 lets full rooms through too.
void BM_QueryBrowserPages(benchmark::State& state) {
    Lobby& l = Shared();
    QueryOptions q;
    q.filters.push_back({FilterField::AvailableSlots, FilterOp::GT, "-1"});
    q.order.push_back({OrderField::Created, true});
    q.count = 100;
    for (auto _ : state) {
        QueryResult page = l.lobby.Query("guest", q);
        QueryOptions next = q;
        next.continuationToken = page.continuationToken;
        benchmark::DoNotOptimize(l.lobby.Query("guest", next));
    }
}
BENCHMARK(BM_QueryBrowserPages);

// The store is local, so the rooms made here never add to the shared lobby that the query
// benchmarks read.
void BM_Create(benchmark::State& state) {
    ManualClock clock;
    auto store = MakeMemoryStore();
    LobbyService lobby(*store, clock);
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(lobby.Create("host", "Sala_" + std::to_string(i++), 8, false,
                                              {{"joinCode", {"ABC234", Visibility::Public}}}));
}
BENCHMARK(BM_Create);

// Divides by the time really spent, since the last call may overrun: calls of 0.4 s with a limit
// of 1 s give 3 calls in 1.2 s, so 2.5 per second.
template <class F>
double PerSecond(F&& f, double seconds) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    long n = 0;
    while (std::chrono::duration<double>(Clock::now() - start).count() < seconds) {
        f();
        ++n;
    }
    return n / std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--redis") return RunRedisLobbyBench();
    const long before = RssKb();
    const auto fillStart = std::chrono::steady_clock::now();
    Lobby& l = Shared();
    const double fillSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - fillStart).count();
    const long after = RssKb();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    ManualClock clock;
    auto store = MakeMemoryStore();
    LobbyService fresh(*store, clock);
    int i = 0;
    const double creates =
        PerSecond([&] { fresh.Create("host", "Sala_" + std::to_string(i++), 8, false, {}); }, 1.0);
    const double queries = PerSecond([&] { l.lobby.Query("guest", Listing()); }, 2.0);
    // The readings are in KiB: a growth of 20,480 prints as 20.0 MiB and 2097 bytes per room.
    std::printf("memory: %d rooms take %.1f MiB (%.0f bytes per room)\n", kRooms,
                (after - before) / 1024.0, (after - before) * 1024.0 / kRooms);
    std::printf("lobby fill: %d rooms in %.1f ms (%.0f creates/s)\n", kRooms, fillSeconds * 1e3,
                kRooms / fillSeconds);
    std::printf("lobby creates: %.0f creates/s\n", creates);
    std::printf("lobby_query %d rooms: %.0f queries/s\n", kRooms, queries);
    return 0;
}

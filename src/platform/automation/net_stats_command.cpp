// net-stats-start and net-stats FILE: what the networked-object layer of this process did in a
// window of play, for load runs with many bots. FILE gets one JSON record: the window's
// seconds, the layer's time per network tick (median, 99th percentile, samples), payload
// bytes sent and received, the spawned objects and this process's resident memory.
#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/automation/builtin_commands.h"
#include "platform/automation/command_table.h"
#include "platform/net/network_manager.h"
#include "platform/net/network_object.h"

namespace boleia::commands {

namespace {

// Two commands bracket a measuring window: Start resets the network manager's statistics and
// stores the unscaled time and the sent-byte count, and Write later turns the figures since then
// into one line of JSON. The baseline sits in a function-local static, so it survives between the
// two calls and a new start overwrites it. Write leaves it untouched, so a window can be sampled
// repeatedly.
struct Window {
    double startedAt = 0;
    uint64_t sentAtStart = 0;
};
Window& CurrentWindow() {
    static Window w;
    return w;
}

// Finds the line starting with "VmRSS:" and parses from offset 6, just past that label; atol skips
// the padding and stops at the unit. Gives 0 where the file or the line is missing.
long ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Takes the samples by value because it sorts them. The rank is rounded to the nearest index: 100
// samples at p = 0.99 give 98.51, so index 98.
double Percentile(std::vector<float> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

bool Start(CommandCall& call) {
    net::NetworkManager* m = net::NetworkManager::Singleton();
    if (!m || !m->IsListening()) return call.Fail("no network session is running");
    m->ResetStatistics();
    // Read after the reset, so the later subtraction holds whether or not the reset clears this
    // counter.
    CurrentWindow() = {call.world.time().unscaledTime, m->PayloadBytesSent()};
    return true;
}

bool Write(CommandCall& call) {
    if (!call.Need(1, "net-stats FILE")) return true;
    net::NetworkManager* m = net::NetworkManager::Singleton();
    if (!m || !m->IsListening()) return call.Fail("no network session is running");
    const Window& w = CurrentWindow();
    int vehicles = 0, owned = 0;
    // Counts spawned objects of whatever kind, despite the variable's name.
    for (net::NetworkObject* o : m->SpawnedObjectsList()) {
        ++vehicles;
        if (o->IsOwner()) ++owned;
    }
    const std::vector<float>& ticks = m->TickMilliseconds();
    nlohmann::json j = {
        {"host", m->IsHost()},
        {"seconds", call.world.time().unscaledTime - w.startedAt},
        {"ticks", ticks.size()},
        {"tick_ms_median", Percentile(ticks, 0.5)},
        {"tick_ms_p99", Percentile(ticks, 0.99)},
        {"bytes_sent", m->PayloadBytesSent() - w.sentAtStart},
        {"bytes_received", m->PayloadBytesReceived()},
        {"clients", m->ConnectedClientsIds().size()},
        {"objects", vehicles},
        {"objects_owned", owned},
        {"rss_kb", ResidentKilobytes()},
    };
    std::ofstream out(call.words[1]);
    if (!out) return call.Fail("cannot write " + call.words[1]);
    out << j.dump() << "\n";
    return true;
}

}  // namespace

void RegisterNetStatsCommands() {
    RegisterCommand({"net-stats-start", "net-stats-start",
                     "starts a measuring window of the network layer (fails without a session)",
                     Start});
    RegisterCommand({"net-stats", "net-stats FILE",
                     "writes the window's network figures as JSON to FILE: time per tick "
                     "(median, p99), bytes sent and received, objects, resident memory",
                     Write});
}

}  // namespace boleia::commands

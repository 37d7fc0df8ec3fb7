// Relay speed on loopback: datagrams per second through the boleia-services relay (run as
// its own process), added latency against direct UDP, and coturn's TURN relay at the same
// message size when it is installed. Relays are compared by datagrams per second of relay
// CPU (coturn's own client paces its sends, so wall-clock rates would measure the client).
// Also the loss of paced game traffic while one sender floods the relay with binds.
// Prints "relay: X datagrams/s, p99 Y us, coturn Z datagrams/s, bind flood loss L %" last.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../loopback_port.h"
#include "services/codec.h"
#include "services/relay_client.h"
#include "services/relay_protocol.h"

// Handed to posix_spawnp so that the child processes inherit this process's environment.
extern char** environ;

namespace {

using namespace boleia::services;
using nlohmann::json;
using Steady = std::chrono::steady_clock;
using boleia::bench::FreePort;

// Also the connection limit asked for in the allocation and the number of coturn client sessions,
// so both relays carry the same number of streams.
constexpr int kClients = 10;
constexpr int kPerClient = 20'000;
// Used for the direct sockets, the relay and coturn alike; a change here keeps the comparison
// fair.
constexpr size_t kPayload = 100;
constexpr int kRoundTrips = 3000;

// Starts a program found through PATH and returns its pid, or -1 on failure. The argv pointers
// borrow the strings in `args`, and the null at the end is what marks the end of the list for the
// call.
pid_t Spawn(const std::vector<std::string>& args, bool quiet = true) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (quiet) {
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// Asks the process to end and waits until it has, so no zombie stays behind. The guard matters:
// kill with 0 or -1 would signal a whole group or every process it may reach, not one child.
void Kill(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// User plus system time of the process over all its threads, in steps of one clock tick. Gives 0
// if the stat file cannot be read, so take the reading before Kill reaps the process.
double CpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The program name sits in parentheses and may itself hold spaces or a parenthesis, so the
    // split starts after the last one. Skipping two characters lands on field 3.
    auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    // Fields 14 and 15 are user and system time in ticks. With 100 ticks a second, 250 and 50 make
    // 3 s.
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return static_cast<double>(utime + stime) / sysconf(_SC_CLK_TCK);
}

bool OnPath(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Sorts its own copy and picks an actual sample, rounding the rank down: the 99th percentile of
// 3000 values is index 2969. No samples give 0.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1)))];
}

RelayClientConfig ConfigFor(const json& a) {
    RelayClientConfig c;
    c.host = a["endpoints"][0]["host"];
    c.port = a["endpoints"][0]["port"];
    c.allocationId = *FromBase64(a["allocationId"].get<std::string>());
    c.key = *FromBase64(a["key"].get<std::string>());
    c.connectionData = *FromBase64(a["connectionData"].get<std::string>());
    return c;
}

// Round trips over two plain sockets: the floor the relay adds to.
std::vector<double> DirectRoundTripsUs() {
    int a = socket(AF_INET, SOCK_DGRAM, 0), b = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0 here, so the kernel picks one; getsockname then writes it into `sa`,
    // which becomes the address the pings are sent to.
    bind(b, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    getsockname(b, reinterpret_cast<sockaddr*>(&sa), &len);
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        char buf[2048];
        while (!stop) {
            pollfd p{b, POLLIN, 0};
            // The 50 ms limit lets the thread notice `stop` even when nothing arrives.
            if (poll(&p, 1, 50) <= 0) continue;
            sockaddr_in from{};
            socklen_t fl = sizeof from;
            ssize_t n = recvfrom(b, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fl);
            if (n > 0) sendto(b, buf, n, 0, reinterpret_cast<sockaddr*>(&from), fl);
        }
    });
    std::vector<double> rtts;
    char buf[kPayload] = {};
    for (int i = 0; i < kRoundTrips; ++i) {
        auto t0 = Steady::now();
        sendto(a, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        pollfd p{a, POLLIN, 0};
        // A round trip that takes over a second is dropped and leaves no sample, so the result may
        // hold fewer than kRoundTrips values.
        if (poll(&p, 1, 1000) <= 0) continue;
        recv(a, buf, sizeof buf, 0);
        rtts.push_back(std::chrono::duration<double, std::micro>(Steady::now() - t0).count());
    }
    // The echo thread still uses `b`, so it is joined before the sockets are closed.
    stop = true;
    echo.join();
    close(a);
    close(b);
    return rtts;
}

// The rates are datagrams per second of wall time and of relay CPU time. The two latencies are
// microseconds on top of direct UDP, not full round trips.
struct OurResult {
    bool ok = false;
    double wallRate = 0;
    double cpuRate = 0;
    long lost = 0;
    double p50 = 0, p99 = 0;
};

// A daemon of its own, one host allocation and kClients bound clients on its plain endpoint.
struct Rig {
    // Stays -1 until the daemon is spawned, which makes the Kill in the destructor do nothing if
    // Start gave up earlier.
    pid_t server = -1;
    int udp = 0;
    std::string dir, secret;
    std::unique_ptr<RelayClient> host;
    std::vector<std::unique_ptr<RelayClient>> clients;

    // Brings the daemon up, signs in, makes the allocation and its join code, binds the host and
    // then joins the clients one by one. On false the destructor still clears up whatever had been
    // started.
    bool Start() {
        const int http = FreePort(SOCK_STREAM), dtls = FreePort(SOCK_DGRAM);
        udp = FreePort(SOCK_DGRAM);
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a literal pointer.
        char tmpl[] = "/tmp/relay-bench-XXXXXX";
        if (!mkdtemp(tmpl)) return false;
        dir = tmpl;
        secret = dir + "/secret";
        server = Spawn({BOLEIA_SERVICES_BIN, "--http-port", std::to_string(http), "--relay-port",
                        std::to_string(udp), "--relay-secure-port", std::to_string(dtls),
                        "--secret-file", secret, "--log-level", "error"});
        if (server <= 0) return false;
        httplib::Client api("127.0.0.1", http);
        // Waits for the first HTTP answer, up to 200 tries with 20 ms between them, about 4 s,
        // since the calls below need the daemon to be listening.
        for (int i = 0; i < 200 && !api.Get("/healthz"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Returns a null value when no answer came and a discarded one when the body is not JSON;
        // parsing does not throw here.
        auto call = [&](const char* path, const json& body, const std::string& token) {
            httplib::Headers h;
            if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
            auto res = api.Post(path, h, body.dump(), "application/json");
            return res ? json::parse(res->body, nullptr, false) : json();
        };
        // Signs in anew at each call, so the host and each client hold tokens of their own.
        auto token = [&] { return call("/v1/auth/anonymous", json::object(), "")["token"]; };
        const std::string hostToken = token();
        json alloc = call("/v1/relay/allocations", {{"maxConnections", kClients}}, hostToken);
        std::string code =
            call(("/v1/relay/allocations/" + alloc.value("allocationIdHex", "") + "/joincode")
                     .c_str(),
                 json::object(), hostToken)
                .value("joinCode", "");
        host = std::make_unique<RelayClient>(ConfigFor(alloc));
        std::string error;
        bool bound = host->Bind(2000, &error);
        // The loop ends at the first client that fails to bind, and `error` keeps that client's
        // message for the line below.
        for (int i = 0; bound && i < kClients; ++i) {
            json j = call("/v1/relay/join", {{"joinCode", code}}, token());
            clients.push_back(std::make_unique<RelayClient>(ConfigFor(j)));
            bound = clients.back()->Bind(2000, &error);
        }
        if (!bound) std::fprintf(stderr, "relay-bench: %s\n", error.c_str());
        return bound;
    }
    // The order counts: Kill waits for the daemon to exit, then the secret file goes, and only
    // then can rmdir succeed, as it needs an empty folder. The relay clients are destroyed after
    // this body.
    ~Rig() {
        Kill(server);
        std::remove(secret.c_str());
        if (!dir.empty()) rmdir(dir.c_str());
    }
};

OurResult RunOurRelay() {
    OurResult r;
    Rig rig;
    if (!rig.Start()) return r;
    const pid_t server = rig.server;
    RelayClient& host = *rig.host;
    auto& clients = rig.clients;

    // Throughput: every client streams to the host, at most `window` datagrams in flight.
    std::atomic<long> received{0};
    std::atomic<bool> done{false};
    // While the streams run, this thread is the only reader of the host. Its 20 ms receive limit
    // bounds how long it takes to see `done`.
    std::thread sink([&] {
        RelayEvent e;
        while (!done)
            if (host.Receive(&e, 20) && e.type == RelayEvent::Type::Data) ++received;
    });
    const long total = static_cast<long>(kClients) * kPerClient;
    // Shared by all clients, to keep a fast sender from simply overrunning the socket buffers. It
    // is a soft limit: ten senders can pass the check together at 512 and bring the count to 522.
    const long window = 512;
    std::atomic<long> sent{0};
    const double cpu0 = CpuSeconds(server);
    const auto t0 = Steady::now();
    std::vector<std::thread> senders;
    for (auto& c : clients)
        senders.emplace_back([&, c = c.get()] {
            uint8_t payload[kPayload] = {};
            for (int i = 0; i < kPerClient; ++i) {
                while (sent - received > window) std::this_thread::yield();
                ++sent;
                // Peer 0 is the host, as the clients address it.
                c->SendTo(0, payload, sizeof payload);
            }
        });
    for (auto& t : senders) t.join();
    // Waits for datagrams still under way. It stops when 100 ms bring nothing new, or 20 s after
    // the start.
    while (received < total && Steady::now() - t0 < std::chrono::seconds(20)) {
        long before = received;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (received == before) break;  // the rest are lost
    }
    const double wall = std::chrono::duration<double>(Steady::now() - t0).count();
    const double cpu = CpuSeconds(server) - cpu0;
    done = true;
    // Joined before the counts are read, so they are final, and before the latency part, which
    // receives on the host from this thread.
    sink.join();
    r.wallRate = received / wall;
    // Short work may cost less than one clock tick; the rate is then 0 instead of a division by
    // zero.
    r.cpuRate = cpu > 0 ? received / cpu : 0;
    r.lost = total - received;

    // Latency: client 1 to the host and back through the relay.
    std::vector<double> rtts;
    // This thread plays both ends in turn: the client sends, the host receives and answers the
    // peer named in the event, and the client receives. A leg that times out leaves no sample.
    RelayClient& c = *clients[0];
    uint8_t ping[kPayload] = {};
    for (int i = 0; i < kRoundTrips; ++i) {
        auto start = Steady::now();
        c.SendTo(0, ping, sizeof ping);
        RelayEvent e;
        if (!host.Receive(&e, 1000)) continue;
        host.SendTo(e.peer, e.payload.data(), e.payload.size());
        if (!c.Receive(&e, 1000)) continue;
        rtts.push_back(std::chrono::duration<double, std::micro>(Steady::now() - start).count());
    }
    std::vector<double> direct = DirectRoundTripsUs();
    // Percentiles are subtracted, not single round trips: a relay median of 60 us over a direct
    // one of 25 us gives 35 us added. Noise could push a small difference below zero, hence the
    // floor.
    r.p50 = std::max(0.0, Percentile(rtts, 0.50) - Percentile(direct, 0.50));
    r.p99 = std::max(0.0, Percentile(rtts, 0.99) - Percentile(direct, 0.99));
    r.ok = true;
    return r;
}

// [SECTION] A bind flood

constexpr int kPacedRate = 1000;  // datagrams/s per client: a busy game's upstream

struct FloodResult {
    bool ok = false;
    double quietLoss = 0;    // percent of the paced traffic lost without the flood
    double floodedLoss = 0;  // ... and during it
    double bindRate = 0;     // bind-shaped datagrams per second from the flooder
    double cookieRate = 0;   // cookies the relay answered them with, per second
    double provenRate = 0;   // binds that echoed a cookie (each would cost a store read)
    double relayCore = 0;    // share of one core the relay process used during the flood
};

// Every client sends kPacedRate datagrams/s to the host for `seconds`; the share lost.
double PacedLoss(Rig& rig, double seconds) {
    std::atomic<long> received{0}, sent{0};
    std::atomic<bool> done{false};
    std::thread sink([&] {
        RelayEvent e;
        while (!done)
            if (rig.host->Receive(&e, 20) && e.type == RelayEvent::Type::Data) ++received;
    });
    std::vector<std::thread> senders;
    for (auto& c : rig.clients)
        senders.emplace_back([&, c = c.get()] {
            uint8_t payload[kPayload] = {};
            const auto step = std::chrono::microseconds(1'000'000 / kPacedRate);
            // Each send time is counted from the start and not from the last send, so a late
            // wake-up is made up for and the average rate holds. In 2 s each client sends 2000
            // datagrams.
            auto next = Steady::now();
            const auto end = next + std::chrono::duration_cast<Steady::duration>(
                                        std::chrono::duration<double>(seconds));
            while (next < end) {
                c->SendTo(0, payload, sizeof payload);
                ++sent;
                next += step;
                std::this_thread::sleep_until(next);
            }
        });
    for (auto& t : senders) t.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the last ones land
    done = true;
    sink.join();
    // With 20,000 sent and 19,800 received the loss is 1 percent.
    return sent > 0 ? 100.0 * static_cast<double>(sent - received) / sent : 0;
}

// A UDP socket at `from` that sends to the relay on 127.0.0.1:port.
int FloodSocket(const char* from, int port) {
    // Non-blocking, so Flood can read until the queue is empty and go straight on, and a full send
    // buffer does not hold it up.
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    inet_pton(AF_INET, from, &sa.sin_addr);
    bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    // The same struct first names the local address and then the relay. Once connected, the socket
    // needs no address on send and takes in only datagrams from the relay.
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(static_cast<uint16_t>(port));
    connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    return fd;
}

// One sender on another host (127.0.0.2), as fast as it can: binds without a cookie for
// made-up allocations (each asks the relay for a cookie) and, on a second socket, binds
// that echo their cookie (each would cost the relay a store read for an allocation that
// does not exist).
void Flood(int port, const std::atomic<bool>& stop, std::atomic<long>* binds,
           std::atomic<long>* cookies, std::atomic<long>* proven) {
    // Two sockets keep the answers apart: cookies for the blast are only counted, while those for
    // the prover are matched to waiting ids and echoed.
    const int blast = FloodSocket("127.0.0.2", port), prover = FloodSocket("127.0.0.2", port);
    const Bytes key(64, 9), conn(16, 8);
    std::vector<Bytes> made;
    // Encoded ahead of time and sent round and round, so the blast loop spends its time on sending
    // and not on building binds.
    for (int i = 0; i < 1024; ++i) made.push_back(relay::EncodeBind(RandomBytes(16), conn, 1, key));
    std::vector<Bytes> awaiting;  // ids whose cookie is on its way, oldest first
    auto askedAt = Steady::now();
    uint8_t answer[2048];
    for (size_t k = 0; !stop;) {
        for (int i = 0; i < 64; ++i, ++k) {
            const Bytes& b = made[k % made.size()];
            send(blast, b.data(), b.size(), 0);
        }
        *binds += 64;
        ssize_t n;
        while ((n = recv(blast, answer, sizeof answer, 0)) > 0)
            if (answer[0] == relay::kCookie) ++*cookies;
        // A new batch of 16 goes out once the last one is fully answered or 20 ms have passed. Ids
        // still unanswered are dropped, so a lost answer cannot stall the prover.
        if (awaiting.empty() || Steady::now() - askedAt > std::chrono::milliseconds(20)) {
            awaiting.clear();
            for (int i = 0; i < 16; ++i) {
                awaiting.push_back(RandomBytes(16));
                Bytes b = relay::EncodeBind(awaiting.back(), conn, 1, key);
                send(prover, b.data(), b.size(), 0);
            }
            *binds += 16;
            askedAt = Steady::now();
        }
        while (!awaiting.empty() && (n = recv(prover, answer, sizeof answer, 0)) > 0) {
            // A cookie answer is one type byte followed by the cookie. Anything else is skipped
            // without using up a waiting id.
            if (n != 1 + static_cast<ssize_t>(relay::kCookieBytes) || answer[0] != relay::kCookie)
                continue;
            ++*cookies;
            // Repeats the bind for the oldest waiting id, this time with the cookie taken from
            // behind the type byte. Pairing by age relies on answers arriving in the order of the
            // requests.
            Bytes b = relay::EncodeBind(awaiting.front(), conn, 2, key, nullptr,
                                        Bytes(answer + 1, answer + n));
            send(prover, b.data(), b.size(), 0);
            awaiting.erase(awaiting.begin());
            ++*binds;
            ++*proven;
        }
    }
    close(blast);
    close(prover);
}

// Uses a daemon and clients of its own, so the throughput run before it has no effect on the
// figures.
FloodResult RunBindFlood() {
    FloodResult r;
    Rig rig;
    if (!rig.Start()) return r;
    // The baseline comes first on the same rig, before the flooder exists, so the flood is the
    // main difference between the two losses.
    r.quietLoss = PacedLoss(rig, 2.0);
    std::atomic<bool> stop{false};
    std::atomic<long> binds{0}, cookies{0}, proven{0};
    std::thread flooder([&] { Flood(rig.udp, stop, &binds, &cookies, &proven); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the flood is under way
    // The rates are differences from these readings, which leaves out what the flooder sent while
    // it was starting.
    const long binds0 = binds, cookies0 = cookies, proven0 = proven;
    const double cpu0 = CpuSeconds(rig.server);
    const auto t0 = Steady::now();
    r.floodedLoss = PacedLoss(rig, 3.0);
    const double wall = std::chrono::duration<double>(Steady::now() - t0).count();
    // Taken over about 3.3 s, as PacedLoss waits 0.3 s after its 3 s of sending. 1.65 s of CPU
    // would give 50 percent; several busy threads could exceed 100.
    r.relayCore = 100.0 * (CpuSeconds(rig.server) - cpu0) / wall;
    r.bindRate = (binds - binds0) / wall;
    r.cookieRate = (cookies - cookies0) / wall;
    r.provenRate = (proven - proven0) / wall;
    stop = true;
    // The flooder holds references to the counters and to `stop`, so it has to end before they go
    // out of scope.
    flooder.join();
    r.ok = true;
    return r;
}

// coturn driven by its own test client; datagrams relayed per second of coturn CPU.
double RunCoturn(std::string* why) {
    // All three programs are needed: the relay, the client that drives it and the peer that sends
    // the messages back.
    if (!OnPath("turnserver") || !OnPath("turnutils_uclient") || !OnPath("turnutils_peer")) {
        *why = "coturn is not installed";
        return 0;
    }
    const int turnPort = FreePort(SOCK_DGRAM), peerPort = FreePort(SOCK_DGRAM);
    // The user and password match those given to the client below. Loopback peers have to be
    // allowed explicitly because the echo peer runs on 127.0.0.1.
    pid_t turn = Spawn({"turnserver", "-n", "--listening-ip=127.0.0.1", "--relay-ip=127.0.0.1",
                        "--listening-port=" + std::to_string(turnPort), "--min-port=50000",
                        "--max-port=50999", "--user=u:p", "--realm=boleia", "--lt-cred-mech",
                        "--no-tls", "--no-dtls", "--allow-loopback-peers", "--no-cli"});
    pid_t peer = Spawn({"turnutils_peer", "-L", "127.0.0.1", "-p", std::to_string(peerPort)});
    // Gives the server and the peer time to open their ports before the client starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const int messages = 500;
    // Read after the start-up pause, so coturn's own start is not charged to the relayed messages.
    const double cpu0 = CpuSeconds(turn);
    pid_t client =
        Spawn({"turnutils_uclient", "-u", "u", "-w", "p", "-p", std::to_string(turnPort), "-e",
               "127.0.0.1", "-r", std::to_string(peerPort), "-m", std::to_string(kClients), "-n",
               std::to_string(messages), "-l", std::to_string(kPayload), "127.0.0.1"});
    int status = 0;
    // Waiting here both marks the end of the load and reaps the client, so it needs no Kill.
    // Success takes a normal exit with status 0.
    bool finished = client > 0 && waitpid(client, &status, 0) == client && WIFEXITED(status) &&
                    WEXITSTATUS(status) == 0;
    // Read while turnserver is still running; once Kill has reaped it, its stat file is gone.
    const double cpu = CpuSeconds(turn) - cpu0;
    Kill(peer);
    Kill(turn);
    if (!finished || cpu <= 0) {
        *why = "coturn run failed";
        return 0;
    }
    // Each message crosses the relay twice: to the peer and back.
    return 2.0 * kClients * messages / cpu;
}

}  // namespace

int main() {
    // A write to a connection the daemon has closed then returns an error instead of ending the
    // benchmark.
    signal(SIGPIPE, SIG_IGN);
    OurResult ours = RunOurRelay();
    // Only this part is required. The flood line is left out if its rig does not start, and coturn
    // may be absent, both with exit code 0.
    if (!ours.ok) {
        std::printf("relay: n/a (boleia-services did not start), coturn n/a\n");
        return 1;
    }
    std::printf(
        "boleia relay: %d clients x %d datagrams of %zu bytes to the host: %.0f datagrams/s "
        "wall, %.0f per relay CPU second, %ld lost\n",
        kClients, kPerClient, kPayload, ours.wallRate, ours.cpuRate, ours.lost);
    std::printf("boleia relay: added round-trip latency p50 %.1f us, p99 %.1f us\n", ours.p50,
                ours.p99);
    FloodResult flood = RunBindFlood();
    if (flood.ok)
        std::printf(
            "boleia relay under a bind flood: one sender, %.0f binds/s, answered with %.0f "
            "cookies/s, %.0f binds/s echoing one; %d clients x %d datagrams/s lost %.2f %% "
            "(%.2f %% without the flood); relay at %.0f %% of a core\n",
            flood.bindRate, flood.cookieRate, flood.provenRate, kClients, kPacedRate,
            flood.floodedLoss, flood.quietLoss, flood.relayCore);
    std::string why;
    double coturn = RunCoturn(&why);
    char coturnText[64];
    if (coturn > 0)
        std::snprintf(coturnText, sizeof coturnText, "coturn %.0f datagrams/s", coturn);
    else
        std::snprintf(coturnText, sizeof coturnText, "coturn n/a");
    if (coturn <= 0) std::printf("coturn: %s\n", why.c_str());
    // The first figure is the rate per second of relay CPU, not per second of wall time, so that
    // it compares with the coturn figure beside it.
    std::printf("relay: %.0f datagrams/s, p99 %.0f us, %s, bind flood loss %.2f %%\n", ours.cpuRate,
                ours.p99, coturnText, flood.floodedLoss);
    return 0;
}

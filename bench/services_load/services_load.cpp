// The services' HTTP API under attack on loopback. Starts boleia-services itself, signs in
// 1,000 players (each from its own loopback address, 127.1.x.y) who each send one lobby
// query a second on a kept-alive connection, and measures their latency and the share of
// queries answered within a second, in three phases:
//   baseline  nobody else;
//   flood     one address (127.0.0.3) sends join-code guesses and forged tokens back to
//             back on 32 connections each;
//   attack    one address (127.0.0.2) holds 1,000 slow connections (one header byte every
//             3 s) and 1,000 idle ones, opening again whatever the server closes.
// Prints each phase, then "services_load: p99 X ms, Y % served under attack" last.
//
// Index of this file
// [SECTION] Sockets and processes
// [SECTION] Answers
// [SECTION] Players
// [SECTION] Attackers
// [SECTION] Main
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>
#include "../loopback_port.h"

extern char** environ;

namespace {

using Steady = std::chrono::steady_clock;
using boleia::bench::FreePort;
using nlohmann::json;

// Run() spaces the queries one millisecond apart, so this number also sets the pace: 1,000 players
// get one turn a second each. With 500, each would get two turns a second and the phase would be
// sent out in half its time.
constexpr int kPlayers = 1000;
constexpr int kSlow = 1000;
constexpr int kIdle = 1000;
// Guesser::Run splits these by parity: the 16 even connections guess join codes and the 16 odd
// ones send forged tokens.
constexpr int kFloodConnections = 32;
constexpr double kBaselineSeconds = 5;
constexpr double kFloodSeconds = 10;
// Slots are opened on ticks 3 s apart, so these 4 s take in the first tick, which opens them all,
// and the second, which refills those closed meanwhile.
constexpr double kAttackRampSeconds = 4;  // the attacker fills its connections first
constexpr double kAttackSeconds = 20;
constexpr int kSlowByteEveryMs = 3000;
constexpr double kServedWithinMs = 1000;
// Each role connects from a source address of its own, so whatever the daemon counts per address
// is charged to that role and not to the players.
const char* kAttacker = "127.0.0.2";
const char* kFlooder = "127.0.0.3";
const char* kHostsAddress = "127.0.0.9";

double MsBetween(Steady::time_point a, Steady::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Takes the vector by value because it sorts it. The rank is p * (n - 1) cut down to a whole
// index, without interpolation: for 1,000 values and p = 0.99 that is 989.01, so v[989].
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1)))];
}

// [SECTION] Sockets and processes

void RaiseFileLimit() {
    // Raises the soft limit to the hard one, since the attack phase alone wants 3,000 sockets
    // here. It goes no higher than the hard limit, and a failure is not reported.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
}

// Runs args[0] as a path, without a PATH search, and returns -1 when it cannot be started. The
// pointers in argv borrow from args, which outlives the call. The child shares this process's
// output.
pid_t Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid = -1;
    return pid;
}

// Gives every player a distinct address: the last number runs from 1 to 250, then the third goes
// up by one. Player 249 ends in 0.250, player 250 in 1.1 and player 999 in 3.250.
std::string PlayerAddress(int i) {
    return "127.1." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
}

// A TCP connection from `from` to the daemon; -1 on failure. Non-blocking ones may
// still be connecting when they return.
int Connect(const std::string& from, int port, bool nonBlocking) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
    if (fd < 0) return -1;
    // The local port stays zero, so bind fixes only the source address and the kernel picks a free
    // port.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Binding has to come before connecting, or the kernel would choose the source address itself.
    // EINPROGRESS is what a non-blocking connect reports while the handshake is still under way,
    // so it is no failure.
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        (connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0 &&
         errno != EINPROGRESS)) {
        close(fd);
        return -1;
    }
    return fd;
}

// [SECTION] Answers

struct Answer {
    // Stays -1 unless a whole answer was read, so a refused connection, a timeout and a connection
    // cut halfway all look alike to callers that test for 200.
    int status = -1;
    std::string body;
    std::string Code() const {
        // With exceptions turned off, a body that is not JSON parses to a discarded value, which
        // is no object, and the code comes out empty.
        json j = json::parse(body, nullptr, false);
        return j.is_object() && j.contains("error") ? j["error"].value("code", "") : "";
    }
};

// Takes one whole answer off the front of buf, if it is all there.
bool TakeAnswer(std::string* buf, Answer* out) {
    // The buffer is left untouched until a whole answer is there, so callers can append after each
    // recv and simply ask again.
    const size_t end = buf->find("\r\n\r\n");
    if (end == std::string::npos || buf->size() < 12) return false;
    std::string head = buf->substr(0, end);
    // Header names are case-insensitive, so the search runs on a lowercased copy of the head.
    // Without a Content-Length the body is taken as empty.
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t length = 0;
    if (auto at = head.find("content-length:"); at != std::string::npos)
        length = std::strtoul(head.c_str() + at + 15, nullptr, 10);
    // The 4 is the blank line's own length: a head of 60 bytes with a body of 20 needs 84 bytes in
    // the buffer.
    if (buf->size() < end + 4 + length) return false;
    // The status follows "HTTP/1.1 ", which is nine characters. That is also why fewer than 12
    // bytes were turned away above.
    out->status = std::atoi(buf->c_str() + 9);
    out->body = buf->substr(end + 4, length);
    // Only this answer is removed; bytes of a following one stay at the front for the next call.
    buf->erase(0, end + 4 + length);
    return true;
}

std::string Request(const std::string& method, const std::string& path, const std::string& body,
                    const std::string& token, bool close) {
    // HTTP/1.1 keeps a connection open by default, so only the closing case needs a header. An
    // empty token leaves the Authorization line out altogether.
    std::string r = method + " " + path + " HTTP/1.1\r\nHost: bench\r\n";
    if (close) r += "Connection: close\r\n";
    if (!token.empty()) r += "Authorization: Bearer " + token + "\r\n";
    r += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
    return r;
}

// One call on its own connection, waiting at most 5 s.
Answer Call(const std::string& from, int port, const std::string& method, const std::string& path,
            const std::string& body = "", const std::string& token = "") {
    Answer a;
    const int fd = Connect(from, port, false);
    if (fd < 0) return a;
    const std::string r = Request(method, path, body, token, true);
    send(fd, r.data(), r.size(), MSG_NOSIGNAL);
    std::string buf;
    char chunk[8192];
    const auto until = Steady::now() + std::chrono::seconds(5);
    // TakeAnswer runs before each wait, so the loop ends as soon as the answer is whole, without
    // waiting for the server to close.
    while (Steady::now() < until && !TakeAnswer(&buf, &a)) {
        pollfd p{fd, POLLIN, 0};
        // Waiting in slices of 100 ms brings the loop back to its 5 s deadline even when nothing
        // arrives.
        if (poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        buf.append(chunk, static_cast<size_t>(n));
    }
    close(fd);
    return a;
}

std::string SignIn(const std::string& from, int port) {
    Answer a = Call(from, port, "POST", "/v1/auth/anonymous", "{}");
    json j = json::parse(a.body, nullptr, false);
    // The status is tested first because value() throws on anything but an object, and a failed
    // call leaves an empty body that does not parse to one.
    return a.status == 200 ? j.value("token", "") : "";
}

// [SECTION] Players

struct PhaseResult {
    std::vector<double> latenciesMs;  // every answer that came
    int64_t attempts = 0;             // queries due
    int64_t served = 0;               // 200 within kServedWithinMs of being due
    // Connections replaced after a failed send or a close by the server; it counts the attempt,
    // whether or not the new connection came up.
    int64_t reconnects = 0;
};

// Drives all players from the calling thread with one epoll set. SignInAll must succeed before
// Run, which can then be called once per phase on the same connections and tokens.
class Players {
public:
    explicit Players(int port) : port_(port) {}

    bool SignInAll() {
        players_.resize(kPlayers);
        const std::string body = R"({"count":10})";
        for (int i = 0; i < kPlayers; ++i) {
            Player& p = players_[i];
            p.from = PlayerAddress(i);
            const std::string token = SignIn(p.from, port_);
            if (token.empty()) {
                std::fprintf(stderr, "services_load: player %d could not sign in\n", i);
                return false;
            }
            // The whole request, token included, is built once here, so the timed loop only has to
            // send ready bytes.
            p.request = Request("POST", "/v1/lobbies/query", body, token, false);
        }
        // The epoll set must exist before the first Reconnect, which registers each new socket in
        // it.
        epoll_ = epoll_create1(EPOLL_CLOEXEC);
        for (int i = 0; i < kPlayers; ++i)
            if (!Reconnect(i)) return false;
        return true;
    }

    // Every player queries once a second for `seconds`, spread evenly over each second.
    PhaseResult Run(double seconds) {
        PhaseResult r;
        const auto start = Steady::now();
        const int64_t due = static_cast<int64_t>(seconds * kPlayers);
        int64_t next = 0;
        epoll_event events[256];
        char chunk[16384];
        for (;;) {
            const auto now = Steady::now();
            // Query number `next` is due `next` ms after the start, whether or not earlier ones
            // were answered: player 7 has its turns at 7, 1007 and 2007 ms. After a late wake-up
            // the loop sends everything overdue in one go.
            while (next < due && MsBetween(start, now) >= static_cast<double>(next)) {
                Player& p = players_[next % kPlayers];
                // Counted before the check for an outstanding query, so a turn skipped because the
                // player still waits lowers the served share.
                ++r.attempts;
                ++next;
                if (p.waiting) continue;  // the last one is still out: this one is lost
                p.waiting = true;
                p.sentAt = now;
                // Reconnect clears `waiting`, so the lost query does not block the player's next
                // turn. If it fails, fd is -1, the next send fails too, and the connection is
                // tried again then.
                if (send(p.fd, p.request.data(), p.request.size(), MSG_NOSIGNAL) < 0) {
                    ++r.reconnects;
                    Reconnect(static_cast<int>(&p - players_.data()));
                }
            }
            const double sinceStart = MsBetween(start, Steady::now());
            // Once all queries are out, the phase ends when none is outstanding or one second
            // after its nominal length, at 6,000 ms for the 5 s baseline. An answer coming later
            // than that could not count as served.
            if (next >= due &&
                (Outstanding() == 0 || sinceStart > seconds * 1000 + kServedWithinMs))
                break;
            // Sleeps only until the next query is due: with next = 1500 and 1497.4 ms gone, that
            // is 2 ms. An overdue query gives 0, which polls without sleeping. After the last
            // query, 10 ms slices keep the end condition checked.
            const int waitMs =
                next < due ? std::max(0, static_cast<int>(static_cast<double>(next) - sinceStart))
                           : 10;
            const int n = epoll_wait(epoll_, events, 256, waitMs);
            for (int e = 0; e < n; ++e) {
                const int i = static_cast<int>(events[e].data.u32);
                Player& p = players_[i];
                const ssize_t got = recv(p.fd, chunk, sizeof chunk, 0);
                if (got <= 0) {
                    // EAGAIN only means there was nothing to read; a result of 0 or another error
                    // means the connection is gone.
                    if (got < 0 && errno == EAGAIN) continue;
                    ++r.reconnects;  // closed under us: the query in flight is lost
                    Reconnect(i);
                    continue;
                }
                p.in.append(chunk, static_cast<size_t>(got));
                Answer a;
                // One read may bring part of an answer or more than one. What is incomplete stays
                // in p.in for the next event.
                while (TakeAnswer(&p.in, &a)) {
                    const double ms = MsBetween(p.sentAt, Steady::now());
                    // Every answer adds a latency, errors and slow ones too, while `served` below
                    // takes only a 200 within the limit.
                    r.latenciesMs.push_back(ms);
                    if (a.status == 200 && ms <= kServedWithinMs) ++r.served;
                    p.waiting = false;
                }
            }
        }
        for (auto& p : players_) p.waiting = false;  // late answers count as lost
        return r;
    }

private:
    struct Player {
        std::string from;
        std::string request;
        std::string in;
        int fd = -1;
        bool waiting = false;
        Steady::time_point sentAt;
    };

    size_t Outstanding() const {
        // Scans all players, which is affordable because Run asks only after its last query has
        // gone out.
        return static_cast<size_t>(std::count_if(players_.begin(), players_.end(),
                                                 [](const Player& p) { return p.waiting; }));
    }

    // Replaces the player's connection. Closing the old socket also removes it from the epoll set,
    // and clearing `in` keeps half an answer from being glued to the first one on the new
    // connection.
    bool Reconnect(int i) {
        Player& p = players_[i];
        if (p.fd >= 0) close(p.fd);
        p.in.clear();
        p.waiting = false;
        p.fd = Connect(p.from, port_, false);
        if (p.fd < 0) return false;
        // The connect itself was blocking, so the socket is ready for sending at once. From here
        // on recv must not block, or one player would hold up all the others.
        fcntl(p.fd, F_SETFL, fcntl(p.fd, F_GETFL) | O_NONBLOCK);
        epoll_event ev{};
        // Level-triggered: data left over after one read is reported again by the next epoll_wait.
        ev.events = EPOLLIN;
        ev.data.u32 = static_cast<uint32_t>(i);
        epoll_ctl(epoll_, EPOLL_CTL_ADD, p.fd, &ev);
        return true;
    }

    int port_;
    int epoll_ = -1;
    std::vector<Player> players_;
};

// [SECTION] Attackers

// Holds kSlow slow and kIdle idle connections from one address, opening again every
// one the server closes, on its own thread.
class SlowAndIdle {
public:
    explicit SlowAndIdle(int port) : port_(port) {}
    // A std::thread destroyed while joinable ends the process, so the destructor stops it too.
    // After an explicit Stop the thread is no longer joinable and this does nothing.
    ~SlowAndIdle() { Stop(); }

    void Start() {
        thread_ = std::thread([this] { Run(); });
    }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    int64_t Opened() const { return opened_; }
    int64_t ClosedByServer() const { return closed_; }

private:
    void Run() {
        struct Slot {
            int fd = -1;
            bool slow = false;
            size_t sent = 0;
        };
        std::vector<Slot> slots(kSlow + kIdle);
        // The first 1,000 slots are slow and the rest stay idle: they connect and never send a
        // byte.
        for (int i = 0; i < kSlow; ++i) slots[i].slow = true;
        const int ep = epoll_create1(EPOLL_CLOEXEC);
        // Has no closing blank line, and beyond its end only more 'a' is sent, so the request is
        // never complete. At one byte every 3 s, the 40 bytes alone would take two minutes.
        static const std::string kHeader = "GET /v1/lobbies/joined HTTP/1.1\r\nX-Pad: ";
        auto nextTick = Steady::now();
        epoll_event events[512];
        char chunk[4096];
        while (!stop_) {
            if (Steady::now() >= nextTick) {
                // Adding to the planned time instead of to the current one keeps the ticks 3 s
                // apart however long a round takes. The first tick is due at once and opens every
                // slot.
                nextTick += std::chrono::milliseconds(kSlowByteEveryMs);
                for (size_t i = 0; i < slots.size(); ++i) {
                    Slot& s = slots[i];
                    if (s.fd < 0) {
                        // Non-blocking, so that opening up to 2,000 connections in one tick does
                        // not wait for each handshake. `opened_` therefore counts connections
                        // begun, including those the server then refuses. A closed slot is
                        // refilled only on the next tick.
                        s.fd = Connect(kAttacker, port_, true);
                        if (s.fd < 0) continue;
                        s.sent = 0;
                        ++opened_;
                        epoll_event ev{};
                        ev.events = EPOLLIN | EPOLLRDHUP;
                        ev.data.u32 = static_cast<uint32_t>(i);
                        epoll_ctl(ep, EPOLL_CTL_ADD, s.fd, &ev);
                    } else if (s.slow) {
                        const char byte = s.sent < kHeader.size() ? kHeader[s.sent] : 'a';
                        // The position moves on only when the byte was accepted, so a failed send
                        // repeats the same byte on the next tick. Noticing a dead connection is
                        // left to the epoll loop below.
                        if (send(s.fd, &byte, 1, MSG_NOSIGNAL) == 1) ++s.sent;
                    }
                }
            }
            // Never below 1 ms, even when the tick is overdue, and capped at 50 ms below so that
            // Stop() is noticed soon.
            const int wait = static_cast<int>(std::max<int64_t>(
                1, std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Steady::now())
                       .count()));
            const int n = epoll_wait(ep, events, 512, std::min(wait, 50));
            for (int e = 0; e < n; ++e) {
                Slot& s = slots[events[e].data.u32];
                if (s.fd < 0) continue;
                const ssize_t got = recv(s.fd, chunk, sizeof chunk, 0);
                if (got > 0) continue;  // a refusal's answer; the close follows
                if (got < 0 && errno == EAGAIN) continue;
                close(s.fd);  // closes also take it out of the epoll set
                s.fd = -1;
                ++closed_;
            }
        }
        // Closes made here at the end are not counted in `closed_`, which holds only connections
        // that ended while the thread was running.
        for (auto& s : slots)
            if (s.fd >= 0) close(s.fd);
        close(ep);
    }

    int port_;
    std::atomic<bool> stop_{false};
    std::atomic<int64_t> opened_{0};
    std::atomic<int64_t> closed_{0};
    std::thread thread_;
};

// Guesses from one address as fast as the server answers: join codes on half the
// connections, forged tokens on the other half. Counts the answers by error code.
class Guesser {
public:
    Guesser(int port, std::string token) : port_(port), token_(std::move(token)) {}
    ~Guesser() { Stop(); }
    void Start() {
        thread_ = std::thread([this] { Run(); });
    }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    std::map<std::string, int64_t> Codes() {
        std::lock_guard lock(mutex_);
        return codes_;
    }

private:
    void Run() {
        // The fixed seed draws the same numbers in every run, though the timing of the answers
        // decides which connection gets which.
        std::mt19937 rng(7);
        const std::string alphabet = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
        auto next = [&](int i) {
            // Odd connections send a made-up token on a plain GET; even ones use the valid token
            // with a random join code, so that there the code is the thing being guessed.
            if (i % 2 == 1)
                return Request("GET", "/v1/lobbies/joined", "",
                               "v1.forged." + std::to_string(rng()), false);
            std::string code;
            for (int k = 0; k < 6; ++k) code.push_back(alphabet[rng() % alphabet.size()]);
            return Request("POST", "/v1/relay/join", R"({"joinCode":")" + code + "\"}", token_,
                           false);
        };
        std::vector<int> fds(kFloodConnections, -1);
        std::vector<std::string> in(kFloodConnections);
        std::vector<pollfd> polls(kFloodConnections);
        // Opens or reopens a connection and sends its first guess at once. Later guesses are sent
        // only when an answer is read, so without this first one the connection would stay silent.
        auto open = [&](int i) {
            if (fds[i] >= 0) close(fds[i]);
            fds[i] = Connect(kFlooder, port_, false);
            in[i].clear();
            if (fds[i] < 0) return;
            const std::string r = next(i);
            send(fds[i], r.data(), r.size(), MSG_NOSIGNAL);
        };
        for (int i = 0; i < kFloodConnections; ++i) open(i);
        char chunk[8192];
        while (!stop_) {
            for (int i = 0; i < kFloodConnections; ++i) polls[i] = {fds[i], POLLIN, 0};
            // The 50 ms limit lets the loop look at `stop_` when the server sends nothing.
            if (poll(polls.data(), polls.size(), 50) <= 0) continue;
            for (int i = 0; i < kFloodConnections; ++i) {
                // Hang-ups and errors go on to recv as well, which then returns 0 or less and has
                // the connection reopened.
                if (!(polls[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const ssize_t got = recv(fds[i], chunk, sizeof chunk, 0);
                if (got <= 0) {
                    open(i);
                    continue;
                }
                in[i].append(chunk, static_cast<size_t>(got));
                Answer a;
                while (TakeAnswer(&in[i], &a)) {
                    {
                        // Held only while counting, so Codes() can be called from another thread
                        // during the run without waiting for network calls.
                        std::lock_guard lock(mutex_);
                        ++codes_[a.status == 200 ? "ok" : a.Code()];
                    }
                    // One new guess per answer keeps a single request in flight on each
                    // connection, so the server's own speed sets the rate.
                    const std::string r = next(i);
                    send(fds[i], r.data(), r.size(), MSG_NOSIGNAL);
                }
            }
        }
        for (int fd : fds)
            if (fd >= 0) close(fd);
    }

    int port_;
    std::string token_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::map<std::string, int64_t> codes_;
};

// [SECTION] Main

void Report(const char* phase, const PhaseResult& r) {
    // Latencies cover only the answers that came, while the share is taken over all queries due.
    // With 9,900 served of 10,000 the share is 99.000 %, and queries never answered show up there
    // alone.
    std::printf(
        "%-9s p50 %6.2f ms, p99 %6.2f ms, max %7.1f ms, %7.3f %% served (%lld of %lld), "
        "%lld reconnects\n",
        phase, Percentile(r.latenciesMs, 0.50), Percentile(r.latenciesMs, 0.99),
        r.latenciesMs.empty() ? 0.0 : *std::max_element(r.latenciesMs.begin(), r.latenciesMs.end()),
        r.attempts ? 100.0 * static_cast<double>(r.served) / static_cast<double>(r.attempts) : 0.0,
        static_cast<long long>(r.served), static_cast<long long>(r.attempts),
        static_cast<long long>(r.reconnects));
    std::fflush(stdout);
}

// The value of one counter line of /metrics ("boleia_errors_total{kind=\"x\"} 12").
long long Metric(const std::string& metrics, const std::string& kind) {
    // The closing brace in the key means `kind` must be the last label on the line. The number
    // right after it is read up to the first non-digit, and a missing line counts as 0.
    const std::string key = "kind=\"" + kind + "\"} ";
    const size_t at = metrics.find(key);
    return at == std::string::npos ? 0 : std::atoll(metrics.c_str() + at + key.size());
}

}  // namespace

int main() {
    // Must come before Spawn: the child inherits the raised limit, and the daemon needs a
    // descriptor for its end of each connection too.
    RaiseFileLimit();
    signal(SIGPIPE, SIG_IGN);
    const int port = FreePort();
    const auto dir = std::filesystem::temp_directory_path() /
                     ("boleia-services-load-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const pid_t daemon = Spawn({BOLEIA_SERVICES_BIN, "--http-port", std::to_string(port),
                                "--relay-port", "0", "--relay-secure-port", "0", "--secret-file",
                                (dir / "services.secret").string(), "--log-level", "warning"});
    if (daemon <= 0) {
        std::fprintf(stderr, "services_load: cannot start %s\n", BOLEIA_SERVICES_BIN);
        return 1;
    }
    // Stays 1 on every early way out. The do/while(false) exists so that a break reaches the
    // shared cleanup at the bottom, which ends the daemon and removes its folder.
    int code = 1;
    do {
        bool up = false;
        // Up to 200 tries with 25 ms between them give the daemon at least 5 s to start; until it
        // listens, each call is refused and yields -1.
        for (int i = 0; i < 200 && !up; ++i) {
            up = Call("127.0.0.1", port, "GET", "/healthz").status == 200;
            if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        if (!up) {
            std::fprintf(stderr, "services_load: the daemon does not answer\n");
            break;
        }
        // Some rooms to list, kept alive from their own address.
        std::vector<std::pair<std::string, std::string>> rooms;  // token, id
        // Each room gets a newly signed-in host. One that cannot be created is left out and the
        // run goes on with fewer.
        for (int i = 0; i < 20; ++i) {
            const std::string host = SignIn(kHostsAddress, port);
            Answer made =
                Call(kHostsAddress, port, "POST", "/v1/lobbies",
                     R"({"name":"Sala_)" + std::to_string(i) + R"(","maxPlayers":8})", host);
            if (made.status == 200)
                rooms.emplace_back(host, json::parse(made.body).value("id", ""));
        }
        std::atomic<bool> hostsStop{false};
        // This thread reads `rooms` by reference, so the list must not change from here on.
        // Nothing may break out of the block before the join below, because destroying a running
        // std::thread ends the process.
        std::thread hosts([&] {
            while (!hostsStop) {
                for (const auto& [token, id] : rooms)
                    Call(kHostsAddress, port, "POST", "/v1/lobbies/" + id + "/heartbeat", "",
                         token);
                // Fifty naps of 100 ms make 5 s between rounds of heartbeats, yet let the thread
                // see `hostsStop` within about 100 ms.
                for (int i = 0; i < 50 && !hostsStop; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });

        Players players(port);
        const bool ready = players.SignInAll();
        if (ready) {
            std::printf(
                "services_load: %d players on kept-alive connections, one query a second "
                "each\n",
                kPlayers);
            Report("baseline", players.Run(kBaselineSeconds));

            Guesser guesser(port, SignIn(kFlooder, port));
            guesser.Start();
            // The players run on this thread while the guesser works on its own; the result is
            // printed only after the guesser has stopped.
            PhaseResult flood = players.Run(kFloodSeconds);
            guesser.Stop();
            Report("flood", flood);
            std::printf("          guesses from %s on %d connections in %.0f s:", kFlooder,
                        kFloodConnections, kFloodSeconds);
            for (const auto& [c, n] : guesser.Codes())
                std::printf(" %s %lld", c.c_str(), static_cast<long long>(n));
            std::printf("\n");

            SlowAndIdle attacker(port);
            attacker.Start();
            std::this_thread::sleep_for(
                std::chrono::milliseconds(static_cast<int>(kAttackRampSeconds * 1000)));
            PhaseResult attack = players.Run(kAttackSeconds);
            attacker.Stop();
            Report("attack", attack);
            const std::string metrics = Call("127.0.0.1", port, "GET", "/metrics").body;
            std::printf(
                "          %s, trying to hold %d slow and %d idle connections, opened "
                "%lld; the server closed %lld: %lld refused at once over the per-address "
                "cap, %lld cut at the header deadline\n",
                kAttacker, kSlow, kIdle, static_cast<long long>(attacker.Opened()),
                static_cast<long long>(attacker.ClosedByServer()),
                Metric(metrics, "too_many_connections"), Metric(metrics, "http_header_timeout"));
            const double served = attack.attempts ? 100.0 * static_cast<double>(attack.served) /
                                                        static_cast<double>(attack.attempts)
                                                  : 0.0;
            std::printf("services_load: p99 %.1f ms, %.2f %% served under attack\n",
                        Percentile(attack.latenciesMs, 0.99), served);
            // Reaching this point is all that exit code 0 stands for: the three phases ran. Poor
            // latency or a low share is printed but does not fail the run.
            code = 0;
        }
        hostsStop = true;
        hosts.join();
    } while (false);
    kill(daemon, SIGTERM);
    // Waits for the daemon to end before its folder is removed, since the secret file it was given
    // lives there.
    waitpid(daemon, nullptr, 0);
    std::filesystem::remove_all(dir);
    return code;
}

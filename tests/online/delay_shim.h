// DelayShim: a UDP forwarder on loopback that holds every datagram for a fixed delay plus a
// seeded random extra, both ways, as a far-away player's network would. One client: the
// client sends to `port()`, the shim forwards to the host's port from a socket of its own.
// Datagrams keep their order (a late one holds back the next), like a congested queue.
// Runs on its own thread; nothing of the game is touched from it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <random>
#include <thread>
#include <vector>

namespace boleia::test {

class DelayShim {
public:
    using Clock = std::chrono::steady_clock;

    DelayShim(uint16_t hostPort, int delayMs, int jitterMs, uint32_t seed)
        : delay_(std::chrono::milliseconds(delayMs)), jitterMs_(jitterMs), random_(seed) {
        front_ = Bind(0);
        back_ = Bind(0);
        host_ = Loopback(hostPort);
        sockaddr_in a{};
        socklen_t n = sizeof a;
        getsockname(front_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~DelayShim() {
        stop_ = true;
        thread_.join();
        close(front_);
        close(back_);
    }
    DelayShim(const DelayShim&) = delete;
    DelayShim& operator=(const DelayShim&) = delete;

    uint16_t port() const { return port_; }  // where the client connects

private:
    struct Held {
        Clock::time_point due;
        std::vector<uint8_t> bytes;
    };

    static sockaddr_in Loopback(uint16_t port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        return a;
    }
    static int Bind(uint16_t port) {
        int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = Loopback(port);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        return fd;
    }

    Clock::time_point Due(std::deque<Held>& queue) {
        auto due = Clock::now() + delay_ +
                   std::chrono::microseconds(
                       std::uniform_int_distribution<int>(0, jitterMs_ * 1000)(random_));
        if (!queue.empty()) due = std::max(due, queue.back().due);
        return due;
    }

    void Receive(int fd, std::deque<Held>& queue, bool fromClient) {
        uint8_t buffer[65536];
        sockaddr_in from{};
        socklen_t n = sizeof from;
        ssize_t got = recvfrom(fd, buffer, sizeof buffer, MSG_DONTWAIT,
                               reinterpret_cast<sockaddr*>(&from), &n);
        if (got < 0) return;
        if (fromClient) client_ = from, hasClient_ = true;
        queue.push_back({Due(queue), std::vector<uint8_t>(buffer, buffer + got)});
    }

    void Deliver(std::deque<Held>& queue, int fd, const sockaddr_in& to) {
        const auto now = Clock::now();
        while (!queue.empty() && queue.front().due <= now) {
            const auto& b = queue.front().bytes;
            sendto(fd, b.data(), b.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            queue.pop_front();
        }
    }

    void Run() {
        while (!stop_) {
            pollfd fds[2] = {{front_, POLLIN, 0}, {back_, POLLIN, 0}};
            poll(fds, 2, 1);
            if (fds[0].revents & POLLIN) Receive(front_, toHost_, true);
            if (fds[1].revents & POLLIN) Receive(back_, toClient_, false);
            Deliver(toHost_, back_, host_);
            if (hasClient_) Deliver(toClient_, front_, client_);
        }
    }

    std::chrono::milliseconds delay_;
    int jitterMs_;
    std::mt19937 random_;
    int front_ = -1, back_ = -1;
    uint16_t port_ = 0;
    sockaddr_in host_{}, client_{};
    bool hasClient_ = false;
    std::deque<Held> toHost_, toClient_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace boleia::test

// Test support: raw HTTP clients on loopback sockets.
#include "support/raw_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace boleia::services::testing {

// Speaks HTTP/1.1 over bare sockets, so that a test chooses the source address and the exact bytes
// sent. RawCall is the whole round: ConnectFrom opens the socket, the request goes out,
// ReadUntilClosed gathers the answer and ParseAnswer turns it into a Reply. Callers of ConnectFrom
// own the descriptor and close it themselves; ClosedWithin leaves it open too, but uses up what
// the peer has sent.
int ConnectFrom(const std::string& sourceIp, int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, sourceIp.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding before connecting fixes the source address; the local port stays 0, so the kernel
    // picks one.
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        close(fd);
        return -1;
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

std::string ReadUntilClosed(int fd, int timeoutMs, bool* closed) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string text;
    *closed = false;
    char buf[4096];
    do {
        // Held at 0 or more, because poll takes a negative timeout as no limit.
        const auto left = std::max<int64_t>(
            0,
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        pollfd p{fd, POLLIN, 0};
        // A timeout or an interrupted poll goes on to the loop condition, which decides whether
        // time is left.
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        // 0 is an orderly close and a negative result an error such as a reset; both count as
        // closed, and the text read so far is kept.
        if (n <= 0) {
            *closed = true;
            break;
        }
        text.append(buf, static_cast<size_t>(n));
    } while (Clock::now() < deadline);
    return text;
}

Reply ParseAnswer(const std::string& text) {
    Reply out;
    out.status = -1;
    // In "HTTP/1.1 200 OK" the code is characters 9 to 11, so it takes at least 12 characters to
    // hold one.
    if (text.rfind("HTTP/1.", 0) != 0 || text.size() < 12) return out;
    out.status = std::stoi(text.substr(9, 3));
    const size_t bodyAt = text.find("\r\n\r\n");
    if (bodyAt != std::string::npos && bodyAt + 4 < text.size())
        out.body = json::parse(text.substr(bodyAt + 4), nullptr, false);
    return out;
}

Reply RawCall(const std::string& sourceIp, int port, const std::string& method,
              const std::string& path, const std::string& body, const std::string& token) {
    const int fd = ConnectFrom(sourceIp, port);
    if (fd < 0) return ParseAnswer("");
    // With Connection: close, ReadUntilClosed can return at the end of the answer instead of after
    // the full 10 s.
    std::string request = method + " " + path + " HTTP/1.1\r\nHost: test\r\nConnection: close\r\n";
    if (!token.empty()) request += "Authorization: Bearer " + token + "\r\n";
    if (!body.empty())
        request +=
            "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\n";
    request += "\r\n" + body;
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    bool closed = false;
    const std::string answer = ReadUntilClosed(fd, 10'000, &closed);
    close(fd);
    return ParseAnswer(answer);
}

bool ClosedWithin(int fd, int timeoutMs) {
    bool closed = false;
    ReadUntilClosed(fd, timeoutMs, &closed);
    return closed;
}

}  // namespace boleia::services::testing

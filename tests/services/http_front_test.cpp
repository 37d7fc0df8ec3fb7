// The HTTP front under hostile clients: slow headers, idle connections, too many
// connections from one address, oversized bodies, and escapes inside path segments.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "services/http_front.h"
#include "support/raw_http.h"
#include "support/service_fixture.h"

namespace boleia::services::testing {
namespace {

using Steady = std::chrono::steady_clock;

// Runs the server with limits small enough to reach within a test. The tests open loopback sockets
// themselves, choosing the client's address, so they can share or avoid the per-address limit, and
// use the fixture's api client where an ordinary call will do.
class HttpFrontTest : public ServiceFixture {
protected:
    ServerOptions Options() override {
        ServerOptions o = TestOptions(&clock);
        o.headerTimeoutMs = 500;
        o.idleTimeoutMs = 500;
        // The tests below repeat this number: eight held sockets, a refused ninth, and the text "8
        // open connections". Change them together.
        o.maxConnectionsPerAddress = 8;
        return o;
    }
    int Port() const { return server->HttpPort(); }
};

TEST_F(HttpFrontTest, SlowHeadersNeitherStallOthersNorOutliveTheirDeadline) {
    // Many more dribbling clients than the server has threads, one per address.
    std::vector<int> slow;
    for (int i = 0; i < 24; ++i) {
        const int fd = ConnectFrom("127.0.1." + std::to_string(i + 1), Port());
        ASSERT_GE(fd, 0);
        // The 25 bytes are 21 of request line, 2 of line end and 2 of an unfinished header name,
        // so the request never completes. MSG_NOSIGNAL makes a write to a closed socket fail with
        // an error; SIGPIPE would end the whole test process.
        send(fd, "GET /healthz HTTP/1.1\r\nHo", 25, MSG_NOSIGNAL);
        slow.push_back(fd);
    }
    // Asked while the slow clients are still in mid-header: if each held a thread, this call would
    // have to wait for one.
    Reply healthy = api->Get("/healthz");
    EXPECT_EQ(healthy.status, 200);

    // One more header byte every 100 ms: never idle, yet cut off at the header deadline.
    const auto giveUp = Steady::now() + std::chrono::seconds(10);
    size_t open = slow.size();
    while (open > 0 && Steady::now() < giveUp) {
        // Counted afresh on each pass, so the loop ends on the first pass that finds no socket
        // open.
        open = 0;
        for (int& fd : slow) {
            if (fd < 0) continue;
            // Either a failed send or a close seen without waiting counts as cut off. The slot
            // becomes -1 because the system may hand the same descriptor number out again.
            if (send(fd, "x", 1, MSG_NOSIGNAL) < 0 || ClosedWithin(fd, 0)) {
                close(fd);
                fd = -1;
            } else {
                ++open;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(open, 0u) << "slow clients still open after 10 s";
    // Only has work to do when the ten seconds ran out; otherwise the slots are all -1.
    for (int fd : slow)
        if (fd >= 0) close(fd);
    // One error for each slow client ties the closes to the header deadline and not to some other
    // cause.
    EXPECT_GE(server->GetMetrics().Errors("http_header_timeout"), 24u);
}

TEST_F(HttpFrontTest, KeptAliveConnectionsCloseWhenIdle) {
    const int fd = ConnectFrom("127.0.0.1", Port());
    ASSERT_GE(fd, 0);
    // HTTP/1.1 keeps a connection open by default and this request does not ask for a close, so
    // the server's idle timeout has to end it.
    const std::string request = "GET /healthz HTTP/1.1\r\nHost: t\r\n\r\n";
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    bool closed = false;
    // Reads on past the answer until the server closes, waiting up to 10 s for a timeout set to
    // 500 ms.
    const std::string answer = ReadUntilClosed(fd, 10'000, &closed);
    EXPECT_TRUE(closed) << "an idle kept-alive connection stayed open for 10 s";
    EXPECT_EQ(ParseAnswer(answer).status, 200);
    close(fd);
}

TEST_F(HttpFrontTest, OneAddressHoldsOnlyItsShareOfConnections) {
    std::vector<int> held;
    for (int i = 0; i < 8; ++i) {
        held.push_back(ConnectFrom("127.0.0.2", Port()));
        ASSERT_GE(held.back(), 0);
    }
    // The ninth is answered at once, without sending anything, and closed.
    const int extra = ConnectFrom("127.0.0.2", Port());
    ASSERT_GE(extra, 0);
    bool closed = false;
    Reply refused = ParseAnswer(ReadUntilClosed(extra, 5000, &closed));
    close(extra);
    EXPECT_TRUE(closed);
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.Code(), "too_many_connections");
    EXPECT_NE(refused.body["error"]["message"].get<std::string>().find("8 open connections"),
              std::string::npos);
    // Other addresses are served meanwhile.
    EXPECT_EQ(RawCall("127.0.0.3", Port(), "GET", "/healthz").status, 200);

    // A connection given back makes room again.
    close(held.back());
    held.pop_back();
    Reply again;
    // The server may take a moment to notice the closed socket, so the call is repeated for up to
    // 5 s. Seven connections are still held, and this one needs the eighth place.
    for (const auto until = Steady::now() + std::chrono::seconds(5);
         again.status != 200 && Steady::now() < until;)
        again = RawCall("127.0.0.2", Port(), "GET", "/healthz");
    EXPECT_EQ(again.status, 200);
    for (int fd : held) close(fd);
}

TEST_F(HttpFrontTest, AnOversizedBodyIsRefusedBeforeItIsSent) {
    Player p = SignIn();
    const int fd = ConnectFrom("127.0.0.1", Port());
    ASSERT_GE(fd, 0);
    // Announces 10,000,000 bytes and sends none of them, so the refusal can rest on the header
    // alone.
    const std::string header = "POST /v1/lobbies HTTP/1.1\r\nHost: t\r\nAuthorization: Bearer " +
                               p.token + "\r\nContent-Length: 10000000\r\n\r\n";
    send(fd, header.data(), header.size(), MSG_NOSIGNAL);
    bool closed = false;
    Reply r = ParseAnswer(ReadUntilClosed(fd, 5000, &closed));
    close(fd);
    EXPECT_EQ(r.status, 413);
    EXPECT_EQ(r.Code(), "payload_too_large");
    EXPECT_EQ(r.body["error"]["message"], "request body is over 64 KiB");
}

TEST_F(HttpFrontTest, AnEscapedSlashStaysInsideItsPathSegment) {
    Player host = SignIn();
    Player guest = SignIn();
    json room = CreateRoom(host, "Sala");
    const std::string id = room["id"];
    // Decoded before routing, these would join the room and remove its guest.
    Reply join =
        RawCall("127.0.0.1", Port(), "POST", "/v1/lobbies/" + id + "%2Fjoin", "{}", guest.token);
    EXPECT_EQ(join.status, 404) << join.body.dump();
    // Only the host is in the room: the escaped path did not act as a join.
    EXPECT_EQ(api->Get("/v1/lobbies/" + id, host.token).body["members"].size(), 1u);

    // A real join, so that the next request has a guest it could wrongly remove.
    ASSERT_EQ(api->Post("/v1/lobbies/" + id + "/join", json::object(), guest.token).status, 200);
    Reply kick = RawCall("127.0.0.1", Port(), "DELETE",
                         "/v1/lobbies/" + id + "%2Fplayers%2F" + guest.id, "", host.token);
    // The whole tail decodes to one segment with slashes in it, which is looked up as a room id
    // and matches none.
    EXPECT_EQ(kick.Code(), "lobby_not_found");
    EXPECT_EQ(api->Get("/v1/lobbies/" + id, host.token).body["members"].size(), 2u);
    // "%zz" is no valid escape, so the path is refused as malformed and not looked up as a room.
    EXPECT_EQ(RawCall("127.0.0.1", Port(), "GET", "/v1/lobbies/%zz", "", host.token).Code(),
              "invalid_argument");
}

// "/v1/lobbies/a%2Fb" has to give three segments, the last being "a/b"; decoding first would give
// four. A trailing slash adds an empty segment, and a path without a leading slash or with a
// broken escape is refused.
TEST(HttpPaths, SegmentsSplitBeforeTheyAreDecoded) {
    struct Case {
        const char* path;
        bool ok;
        std::vector<std::string> segments;
    };
    const Case cases[] = {
        {"/v1/lobbies/abc", true, {"v1", "lobbies", "abc"}},
        {"/v1/lobbies/a%2Fb", true, {"v1", "lobbies", "a/b"}},
        {"/a%20b/", true, {"a b", ""}},
        {"/", true, {""}},
        {"/x%4", false, {}},
        {"/x%zz", false, {}},
        {"relative", false, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> segments;
        EXPECT_EQ(http::SplitPath(c.path, &segments), c.ok) << c.path;
        // What a failed split leaves in the vector is not compared.
        if (c.ok) {
            EXPECT_EQ(segments, c.segments) << c.path;
        }
    }
}

}  // namespace
}  // namespace boleia::services::testing

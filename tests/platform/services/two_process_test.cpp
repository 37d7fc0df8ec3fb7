// Two game processes and the services daemon: a host and a guest sign in, meet in a room
// through the lobby and exchange datagrams through the relay, plain and secure.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "platform/services/services.h"
#include "services/relay_client.h"
#include "support/child_process.h"
#include "support/test_world.h"

// The test binary launches itself to get separate game processes. The parent test starts the
// services daemon on free loopback ports, then runs this binary twice with a filter that selects
// the disabled child test, passing the role, room, address and security choice in environment
// variables. Each child steps a world while the PlayRole coroutine signs in, meets the other side
// in a room and talks to it through the relay. The exit codes carry the outcome back to the
// parent.
extern char** environ;

namespace boleia {
namespace {

using namespace services;
using namespace services::client;

// [SECTION] The child: one game process playing host or guest.
Task<void> PlayRole(ServicesClient& client, std::string role, std::string room, bool secure,
                    bool* ok) {
    co_await client.Initialize(test::EnvOr("BOLEIA_TWO_URL"));
    co_await client.SignInAnonymously();
    std::string type = secure ? "dtls" : "udp";
    if (role == "host") {
        Allocation alloc = co_await client.CreateAllocation(4);
        // The code must exist before the room does, because it is published as part of the room's
        // data.
        std::string code = co_await client.GetJoinCode(alloc.allocationIdHex);
        CreateRoomOptions options;
        options.name = room;
        options.maxPlayers = 4;
        // Member visibility hides the code from the listing, so the guest has to join before it
        // can reach the relay allocation.
        options.data["joinCode"] = DataValue{code, Visibility::Member};
        Room created = co_await client.CreateRoom(options);
        const RelayEndpoint* ep = alloc.FindEndpoint(type);
        RelayClientConfig config{ep->host,           ep->port,  secure,
                                 alloc.allocationId, alloc.key, alloc.connectionData};
        RelayClient relay(config);
        std::string error;
        if (!relay.Bind(3000, &error)) throw std::runtime_error("host bind: " + error);
        RelayEvent event;
        bool greeted = false;
        // Receive can also report events that are not data, so both the type and the text are
        // checked. The loop ends on the first match, which leaves the guest's datagram in `event`.
        for (int i = 0; i < 100 && !greeted; ++i)
            if (relay.Receive(&event, 200) && event.type == RelayEvent::Type::Data &&
                std::string(event.payload.begin(), event.payload.end()) == "ola")
                greeted = true;
        if (!greeted) throw std::runtime_error("host: no datagram from the guest");
        std::string reply = "bem-vindo";
        // Replies to the peer that sent the greeting, which is why `event` must not be overwritten
        // before this line.
        relay.SendTo(event.peer, reinterpret_cast<const uint8_t*>(reply.data()), reply.size());
        // Wait for the guest to leave the room, then close it.
        for (int i = 0; i < 100; ++i) {
            // The guest joined before it sent its greeting, so a single member now means it has
            // left, not that it has yet to arrive.
            Room now = co_await client.GetRoom(created.id);
            if (now.members.size() == 1) {
                co_await client.DeleteRoom(created.id);
                *ok = true;
                co_return;
            }
            // Awaiting the delay hands control back to the loop that steps the world, instead of
            // blocking it between polls.
            co_await World::Current()->Delay(0.1f, true);
        }
        throw std::runtime_error("host: the guest never left");
    }
    // Guest: find the room in the listing, join, reach the host through the relay.
    RoomQuery query;
    query.filters.push_back(QueryFilter{QueryField::Name, QueryOp::EQ, room});
    std::vector<Room> found;
    // Both children start together, so the room may not exist yet when the guest first asks; an
    // empty page means wait and ask again.
    for (int i = 0; i < 100 && found.empty(); ++i) {
        RoomQueryResult page = co_await client.QueryRooms(query);
        found = page.results;
        if (found.empty()) co_await World::Current()->Delay(0.1f, true);
    }
    if (found.empty()) throw std::runtime_error("guest: the room was never listed");
    // Checked on the listing, before joining, while the guest is still an outsider to the room.
    if (found[0].data.count("joinCode")) throw std::runtime_error("guest: member-only data leaked");
    Room joined = co_await client.JoinRoomById(found[0].id);
    // Joining returns the room as a member sees it, now with the code in its data.
    std::string code = joined.data.at("joinCode").value;
    JoinAllocation alloc = co_await client.JoinAllocationByCode(code);
    const RelayEndpoint* ep = alloc.FindEndpoint(type);
    RelayClientConfig config{ep->host,           ep->port,  secure,
                             alloc.allocationId, alloc.key, alloc.connectionData};
    RelayClient relay(config);
    std::string error;
    if (!relay.Bind(3000, &error)) throw std::runtime_error("guest bind: " + error);
    std::string hello = "ola";
    bool answered = false;
    RelayEvent event;
    // Datagrams can be lost, so the greeting is repeated: up to 20 sends with 5 receives after
    // each. Both loops stop at the first right answer.
    for (int attempt = 0; attempt < 20 && !answered; ++attempt) {
        relay.SendTo(0, reinterpret_cast<const uint8_t*>(hello.data()), hello.size());
        for (int i = 0; i < 5 && !answered; ++i)
            answered = relay.Receive(&event, 100) && event.type == RelayEvent::Type::Data &&
                       std::string(event.payload.begin(), event.payload.end()) == "bem-vindo";
    }
    if (!answered) throw std::runtime_error("guest: no answer from the host");
    // Leaving is also the signal the host polls for before it deletes the room.
    co_await client.RemovePlayer(joined.id, client.PlayerId());
    *ok = true;
}

// The DISABLED_ prefix keeps this out of normal runs, where the environment variables would not be
// set; the parent enables it by flag.
TEST(TwoProcessChild, DISABLED_Run) {
    test::TestWorld t(0.02f);
    ServicesClient client(&t.store());
    bool ok = false;
    std::string failure;
    // The coroutine holds references to `client` and `ok`, so both are declared before the task
    // and outlive it.
    Task<void> play =
        PlayRole(client, test::EnvOr("BOLEIA_TWO_ROLE"), test::EnvOr("BOLEIA_TWO_ROOM"),
                 test::EnvOr("BOLEIA_TWO_SECURE") == "1", &ok);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    while (!play.IsDone() && std::chrono::steady_clock::now() < deadline) {
        // The coroutine's awaits finish only as the world advances; the short sleep keeps the loop
        // from using a full core.
        t.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Stops the test here on a timeout, so Result() is never asked of an unfinished task.
    ASSERT_TRUE(play.IsDone()) << test::EnvOr("BOLEIA_TWO_ROLE") << " timed out";
    try {
        // Rethrows what PlayRole threw. FAIL then makes the process exit with a nonzero code,
        // which is what the parent sees.
        play.Result();
    } catch (const std::exception& e) {
        FAIL() << test::EnvOr("BOLEIA_TWO_ROLE") << ": " << e.what();
    }
    EXPECT_TRUE(ok);
}

// [SECTION] The parent: the daemon and two children.
class TwoProcesses : public ::testing::TestWithParam<bool> {};

TEST_P(TwoProcesses, HostAndGuestMeetInARoomAndTalkThroughTheRelay) {
    test::TempDir dir;
    // HTTP needs a free TCP port, the two relay sockets a free UDP port each.
    int http = test::FreeLoopbackPort(SOCK_STREAM), relay = test::FreeLoopbackPort(SOCK_DGRAM),
        secure = test::FreeLoopbackPort(SOCK_DGRAM);
    pid_t daemon = test::SpawnProcess({BOLEIA_SERVICES_BIN, "--http-port", std::to_string(http),
                                       "--relay-port", std::to_string(relay), "--relay-secure-port",
                                       std::to_string(secure), "--secret-file",
                                       (dir.path() / "secret").string(), "--log-level", "warning"});
    ASSERT_GT(daemon, 0);
    std::string url = "http://127.0.0.1:" + std::to_string(http);
    // On Linux this link names the running executable, so the children are the same build as the
    // parent.
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The process id keeps parallel runs apart, and the suffix keeps the plain and secure rooms
    // apart.
    std::string room = "Sala " + std::to_string(getpid()) + (GetParam() ? " segura" : "");
    auto child = [&](const char* role) {
        return test::SpawnProcess({self, "--gtest_filter=TwoProcessChild.DISABLED_Run",
                                   "--gtest_also_run_disabled_tests"},
                                  {std::string("BOLEIA_TWO_ROLE=") + role, "BOLEIA_TWO_URL=" + url,
                                   "BOLEIA_TWO_ROOM=" + room,
                                   std::string("BOLEIA_TWO_SECURE=") + (GetParam() ? "1" : "0")});
    };
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the daemon opens its ports
    pid_t host = child("host");
    pid_t guest = child("guest");
    int hostExit = test::WaitExit(host, 60), guestExit = test::WaitExit(guest, 60);
    // The daemon is stopped only after both children have been waited for, since they need it
    // until their last call.
    kill(daemon, SIGTERM);
    int daemonExit = test::WaitExit(daemon, 10);
    EXPECT_EQ(hostExit, 0);
    EXPECT_EQ(guestExit, 0);
    EXPECT_EQ(daemonExit, 0) << "the daemon stops cleanly on SIGTERM";
}

// Runs the whole scenario twice, with false for the plain relay port and true for the secure one;
// the lambda makes the test names readable.
INSTANTIATE_TEST_SUITE_P(PlainAndSecure, TwoProcesses, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "secure" : "plain"; });

}  // namespace
}  // namespace boleia

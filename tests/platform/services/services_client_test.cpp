// The services client against a real embedded services instance, through a headless world.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "platform/services/services.h"
#include "services/embedded_server.h"
#include "support/child_process.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// The server's records share the client's names, so only the client's are brought in.
using services::EmbeddedServer;
using services::EmbeddedServicesRunning;
using services::EnsureServices;
using services::ServicesClient;
using services::ServicesException;
using services::StopEmbeddedServices;
using namespace services::client;

// Runs the services client against one embedded server that the whole suite shares, while each
// test gets its own world and store. Client calls return tasks; Await steps the world until a task
// is done and then hands back its result or rethrows its exception, and ErrorCode turns such an
// exception into its code. A client must be initialized with an address before it signs in, and
// most calls need the sign-in. Rooms live on the shared server, so tests give theirs distinct
// names and query by them.
class ServicesClientTest : public ::testing::Test {
protected:
    // Runs once before the first test. The tests read the server's address through server_, so a
    // failed start is reported here with its error text.
    static void SetUpTestSuite() {
        server_ = new EmbeddedServer();
        std::string error;
        ASSERT_TRUE(server_->Start(&error)) << error;
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    template <class T>
    T Await(Task<T> task) {
        EXPECT_TRUE(test::StepUntilReal(
            t, [&] { return task.IsDone(); }, 20))
            << "task never finished";
        return task.Result();
    }
    // Result() is called although it yields no value, because that is where a failed task throws
    // its exception.
    void Await(Task<void> task) {
        EXPECT_TRUE(test::StepUntilReal(
            t, [&] { return task.IsDone(); }, 20))
            << "task never finished";
        task.Result();
    }
    // The code of the ServicesException the task fails with ("" when it succeeds).
    template <class T>
    std::string ErrorCode(Task<T> task, int* status = nullptr) {
        // Other exception types pass through to the test framework, so only a typed service
        // failure turns into a code.
        try {
            Await(std::move(task));
        } catch (const ServicesException& e) {
            // Written only on failure; after a success the caller's variable keeps the value it
            // had.
            if (status) *status = e.httpStatus();
            return e.code();
        }
        return "";
    }
    // A signed-in client keeping its identity in `store`.
    std::unique_ptr<ServicesClient> SignedIn(boleia::Store* store) {
        // The client gets a plain pointer to the store. The tests declare their stores before
        // their clients, so the clients are destroyed first.
        auto c = std::make_unique<ServicesClient>(store);
        Await(c->Initialize(server_->BaseUrl()));
        Await(c->SignInAnonymously());
        return c;
    }

    test::TestWorld t;
    static EmbeddedServer* server_;
};
// A static data member that is not inline needs this one definition outside the class.
EmbeddedServer* ServicesClientTest::server_ = nullptr;

TEST_F(ServicesClientTest, SignInKeepsThePlayerOfTheDeviceAcrossRuns) {
    auto first = std::make_unique<ServicesClient>();  // the world's store
    Await(first->Initialize(server_->BaseUrl()));
    EXPECT_FALSE(first->IsSignedIn());
    SignInResult r = Await(first->SignInAnonymously());
    EXPECT_TRUE(first->IsSignedIn());
    EXPECT_FALSE(r.playerId.empty());
    EXPECT_EQ(first->PlayerId(), r.playerId);

    // The identity was saved: the next run reads it back from disk.
    auto nextRun = t.ReopenStore();
    ASSERT_TRUE(nextRun->HasKey("SERVICES_DEVICE_ID"));
    ASSERT_TRUE(nextRun->HasKey("SERVICES_DEVICE_SECRET"));
    // A new client on the reopened store gets the same player, so the identity must have come from
    // the saved keys and not from the first client's memory.
    auto second = SignedIn(nextRun.get());
    EXPECT_EQ(second->PlayerId(), r.playerId);

    test::TempDir otherDevice;
    boleia::Store freshStore(otherDevice.path());
    auto third = SignedIn(&freshStore);
    // An empty store holds no device identity, so signing in makes another player.
    EXPECT_NE(third->PlayerId(), r.playerId);
}

TEST_F(ServicesClientTest, TwoPlayersCreateListAndJoinARoom) {
    test::TempDir guestDir;
    boleia::Store guestStore(guestDir.path());
    auto host = SignedIn(&t.store());
    auto guest = SignedIn(&guestStore);

    CreateRoomOptions options;
    options.name = "Sala_Teste_Join";
    options.maxPlayers = 4;
    // One value of each visibility: the guest must see the first in the listing and the second
    // only after joining.
    options.data["joinCode"] = {"ABC234", Visibility::Public};
    options.data["senha"] = {"segredo", Visibility::Member};
    Room created = Await(host->CreateRoom(options));
    EXPECT_EQ(created.hostId, host->PlayerId());
    // The host takes a place itself: 4 - 1 = 3, and 2 once the guest has joined.
    EXPECT_EQ(created.availableSlots, 3);
    EXPECT_EQ(created.data.at("senha").visibility, Visibility::Member);

    RoomQuery query;
    query.filters.push_back({QueryField::Name, QueryOp::EQ, "Sala_Teste_Join"});
    // Filter values are passed as text, for number fields as well.
    query.filters.push_back({QueryField::AvailableSlots, QueryOp::GT, "0"});
    query.order.push_back({QueryField::Created, true});
    RoomQueryResult listed = Await(guest->QueryRooms(query));
    ASSERT_EQ(listed.results.size(), 1u);
    EXPECT_TRUE(listed.continuationToken.empty());
    const Room& seen = listed.results[0];
    EXPECT_EQ(seen.id, created.id);
    EXPECT_EQ(seen.data.at("joinCode").value, "ABC234");
    EXPECT_EQ(seen.data.count("senha"), 0u) << "member values must not reach outsiders";

    Room joined = Await(guest->JoinRoomById(seen.id));
    EXPECT_EQ(joined.availableSlots, 2);
    EXPECT_EQ(joined.members.size(), 2u);
    EXPECT_EQ(joined.data.at("senha").value, "segredo");
    EXPECT_EQ(Await(guest->GetJoinedRooms()), std::vector<std::string>{created.id});

    // A value sets its key, while std::nullopt removes the key, so one update both adds and
    // deletes.
    Room updated = Await(
        host->UpdateRoomData(created.id, {{"ready", DataValue{"1"}}, {"joinCode", std::nullopt}}));
    EXPECT_EQ(updated.data.at("ready").value, "1");
    EXPECT_EQ(updated.data.count("joinCode"), 0u);
    Await(host->SendHeartbeat(created.id));

    // A guest leaves by removing its own player id.
    Await(guest->RemovePlayer(created.id, guest->PlayerId()));
    EXPECT_TRUE(Await(guest->GetJoinedRooms()).empty());
    Await(host->DeleteRoom(created.id));
    EXPECT_EQ(ErrorCode(guest->GetRoom(created.id)), "lobby_not_found");
}

TEST_F(ServicesClientTest, QueryPagesWithContinuationTokens) {
    auto host = SignedIn(&t.store());
    for (int i = 0; i < 3; ++i) {
        CreateRoomOptions o;
        o.name = "Pagina_" + std::to_string(i);
        Await(host->CreateRoom(o));
    }
    RoomQuery query;
    // The two bounds act as a prefix match: '~' sorts after the digits, so Pagina_0 to Pagina_2
    // lie between them and the other tests' rooms do not.
    query.filters.push_back({QueryField::Name, QueryOp::GE, "Pagina_"});
    query.filters.push_back({QueryField::Name, QueryOp::LT, "Pagina_~"});
    query.order.push_back({QueryField::Name, false});
    query.count = 2;
    RoomQueryResult page1 = Await(host->QueryRooms(query));
    ASSERT_EQ(page1.results.size(), 2u);
    ASSERT_FALSE(page1.continuationToken.empty());
    // The next page is the same query with the token added; filters, order and count stay as they
    // were.
    query.continuationToken = page1.continuationToken;
    RoomQueryResult page2 = Await(host->QueryRooms(query));
    ASSERT_EQ(page2.results.size(), 1u);
    EXPECT_EQ(page1.results[0].name, "Pagina_0");
    EXPECT_EQ(page1.results[1].name, "Pagina_1");
    EXPECT_EQ(page2.results[0].name, "Pagina_2");
    EXPECT_TRUE(page2.continuationToken.empty());
}

TEST_F(ServicesClientTest, FailuresArriveAsTypedErrors) {
    test::TempDir guestDir;
    boleia::Store guestStore(guestDir.path());
    auto host = SignedIn(&t.store());
    auto guest = SignedIn(&guestStore);
    CreateRoomOptions solo;
    solo.name = "Sala_Cheia";
    // The host fills the only place, so the guest's attempt to join must be refused.
    solo.maxPlayers = 1;
    Room full = Await(host->CreateRoom(solo));

    struct Case {
        const char* what;
        // Each request sits in a lambda and is sent only when the loop reaches its case.
        std::function<std::string(int*)> run;
        const char* code;
        int status;
    };
    std::vector<Case> cases = {
        {"join a full room", [&](int* s) { return ErrorCode(guest->JoinRoomById(full.id), s); },
         "lobby_full", 409},
        {"heartbeat by a guest",
         [&](int* s) { return ErrorCode(guest->SendHeartbeat(full.id), s); }, "not_host", 403},
        {"unknown join code",
         [&](int* s) { return ErrorCode(guest->JoinAllocationByCode("ZZZZZZ"), s); },
         "join_code_not_found", 404},
        {"room name too long",
         [&](int* s) {
             CreateRoomOptions o;
             o.name = std::string(65, 'x');
             return ErrorCode(guest->CreateRoom(o), s);
         },
         "invalid_argument", 400},
    };
    for (const auto& c : cases) {
        // A value that is no HTTP status, so a call that sets none fails the second check. The
        // call must come first, since it fills in the status.
        int status = -1;
        EXPECT_EQ(c.run(&status), c.code) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
    }

    // The store already holds the guest's identity, but that alone does not sign a new client in.
    ServicesClient notSignedIn(&guestStore);
    Await(notSignedIn.Initialize(server_->BaseUrl()));
    EXPECT_EQ(ErrorCode(notSignedIn.GetJoinedRooms()), "not_signed_in");
    ServicesClient notInitialized(&guestStore);
    EXPECT_EQ(ErrorCode(notInitialized.SignInAnonymously()), "not_initialized");
    // Initialize refuses an ftp address through its task, like the other failures, so ErrorCode
    // can read it.
    EXPECT_EQ(ErrorCode(notInitialized.Initialize("ftp://example")), "invalid_argument");
}

TEST_F(ServicesClientTest, JoinCodeLeadsTheGuestToTheHostsAllocation) {
    test::TempDir guestDir;
    boleia::Store guestStore(guestDir.path());
    auto host = SignedIn(&t.store());
    auto guest = SignedIn(&guestStore);

    Allocation allocation = Await(host->CreateAllocation(4));
    EXPECT_EQ(allocation.allocationId.size(), 16u);
    EXPECT_EQ(allocation.key.size(), 64u);
    EXPECT_EQ(allocation.maxConnections, 4);
    const RelayEndpoint* udp = allocation.FindEndpoint("udp");
    ASSERT_NE(udp, nullptr);
    EXPECT_EQ(udp->port, server_->RelayPort());
    ASSERT_NE(allocation.FindEndpoint("dtls"), nullptr);
    EXPECT_TRUE(allocation.FindEndpoint("dtls")->secure);

    std::string code = Await(host->GetJoinCode(allocation.allocationIdHex));
    ASSERT_EQ(code.size(), 6u);
    // Asking again for the same allocation returns the same code and does not make a new one.
    EXPECT_EQ(Await(host->GetJoinCode(allocation.allocationIdHex)), code);
    EXPECT_EQ(ErrorCode(guest->GetJoinCode(allocation.allocationIdHex)), "forbidden");

    std::string lower = code;
    // The cast is needed because std::tolower is undefined for negative values, which a plain char
    // may hold.
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    JoinAllocation joined = Await(guest->JoinAllocationByCode(lower));
    // The guest receives the host's connection data along with an allocation and key of its own;
    // the lower-case code shows that case does not matter.
    EXPECT_EQ(joined.hostConnectionData, allocation.connectionData);
    EXPECT_NE(joined.allocationId, allocation.allocationId);
    EXPECT_EQ(joined.key.size(), 64u);
}

// Signs in and reports the failure's code and the thread the awaiting code resumed on.
Task<std::string> SignInCatching(ServicesClient& c, std::thread::id* resumedOn) {
    try {
        co_await c.SignInAnonymously();
    } catch (const ServicesException& e) {
        *resumedOn = std::this_thread::get_id();
        co_return e.code();
    }
    co_return "";
}

TEST_F(ServicesClientTest, UnreachableServicesFailOnTheMainThread) {
    ServicesClient c(&t.store());
    // Nothing is expected to listen on a port that was just found free. Initialize still succeeds,
    // so the failure appears only at sign-in.
    Await(c.Initialize("127.0.0.1:" + std::to_string(test::FreeLoopbackPort(SOCK_STREAM))));
    std::thread::id resumedOn;
    std::string code = Await(SignInCatching(c, &resumedOn));
    EXPECT_EQ(code, "network");
    // Await steps the world on this thread, so equal ids show that the coroutine was resumed here
    // and not on a network thread.
    EXPECT_EQ(resumedOn, std::this_thread::get_id());
    EXPECT_FALSE(c.IsSignedIn());
}

TEST_F(ServicesClientTest, EnsureServicesPrefersTheSettingElseEmbeds) {
    // A configured address is returned as given, without a scheme being added.
    t.settings().Set("servicesAddress", "services.example:7780");
    EXPECT_EQ(EnsureServices(t.world()), "services.example:7780");

    // With the setting emptied, the call starts an instance inside this process and returns its
    // address.
    t.settings().Set("servicesAddress", "");
    std::string error;
    std::string url = EnsureServices(t.world(), &error);
    ASSERT_FALSE(url.empty()) << error;
    EXPECT_TRUE(EmbeddedServicesRunning());
    EXPECT_EQ(EnsureServices(t.world()), url) << "one instance per process";

    auto c = SignedIn(&t.store());  // signs in against the suite's server; now the embedded one
    Await(c->Initialize(url));
    EXPECT_FALSE(c->IsSignedIn()) << "a new address forgets the old sign-in";
    Await(c->SignInAnonymously());
    EXPECT_TRUE(c->IsSignedIn());

    // The embedded instance belongs to the process and not to this test's world, so it is stopped
    // explicitly.
    StopEmbeddedServices();
    EXPECT_FALSE(EmbeddedServicesRunning());
}

}  // namespace
}  // namespace boleia

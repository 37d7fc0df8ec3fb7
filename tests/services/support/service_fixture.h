// Test support: a services instance on free loopback ports with a manual clock, and a
// small JSON client for its API.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "services/clock.h"
#include "services/relay_client.h"
#include "services/server.h"

namespace httplib {
class Client;
}

namespace boleia::services::testing {

using nlohmann::json;

struct Reply {
    int status = 0;
    json body;
    std::string Code() const;  // error code, or "" when the body holds no error
};

class Api {
public:
    Api(const std::string& host, int port);
    ~Api();
    Reply Post(const std::string& path, const json& body, const std::string& token = "");
    Reply PostRaw(const std::string& path, const std::string& body, const std::string& token = "");
    Reply Get(const std::string& path, const std::string& token = "");
    Reply Delete(const std::string& path, const std::string& token = "");
    std::string GetText(const std::string& path);

private:
    std::unique_ptr<httplib::Client> client_;
};

struct Player {
    std::string id;
    std::string token;
};

// Test options: every port free, a manual clock, quiet log; rate limits, sign-in caps and
// the per-player caps on rooms and allocations off (tests that need them turn them on).
ServerOptions TestOptions(const Clock* clock);

class ServiceFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    virtual ServerOptions Options() { return TestOptions(&clock); }

    Player SignIn(Api* api = nullptr);
    json CreateRoom(const Player& host, const std::string& name, int maxPlayers = 4,
                    bool isPrivate = false, const json& data = json::object());
    json Allocate(const Player& host, int maxConnections = 4);
    std::string JoinCode(const Player& host, const json& allocation);
    json JoinRelay(const Player& client, const std::string& code);

    ManualClock clock;
    std::unique_ptr<Server> server;
    std::unique_ptr<Api> api;
};

// Relay client settings for an allocation answer (plain or "dtls" endpoint).
RelayClientConfig RelayConfigFor(const json& allocation, bool secure);

// Receives until an event of the given type arrives (skipping others) or time runs out.
bool ReceiveType(RelayClient& c, RelayEvent::Type type, RelayEvent* out, int timeoutMs = 2000);

Bytes ToBytes(const std::string& s);

// The relay's cookie for binds of cfg's allocation from via's address: sends a bind
// without one and waits for COOKIE. Empty when none comes.
Bytes FetchCookie(RelayClient& via, const RelayClientConfig& cfg);

}  // namespace boleia::services::testing

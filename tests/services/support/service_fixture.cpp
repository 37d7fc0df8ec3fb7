// Test support: services instance, JSON client and relay helpers.
#include "support/service_fixture.h"

#include <httplib.h>

#include "services/codec.h"
#include "services/relay_protocol.h"

namespace boleia::services::testing {

// Runs a services Server inside the test process and talks to it over HTTP. SetUp starts the
// server and points api at the port it got; the helpers post a request, expect status 200 and hand
// back what they took from the JSON. Their results build on each other: SignIn gives the token,
// Allocate the allocation, JoinCode its code, and JoinRelay uses that code for another player.
// RelayConfigFor then turns an answer into settings for a RelayClient.
std::string Reply::Code() const {
    if (body.is_object() && body.contains("error")) return body["error"].value("code", "");
    return "";
}

Api::Api(const std::string& host, int port)
    : client_(std::make_unique<httplib::Client>(host, port)) {
    // One connection serves call after call, and small requests go out without waiting to be
    // merged.
    client_->set_keep_alive(true);
    client_->set_tcp_nodelay(true);
    client_->set_read_timeout(10, 0);
}
Api::~Api() = default;

namespace {
// Status -1 marks a request that got no answer. An empty body leaves the JSON null and an
// unparsable one becomes a discarded value; neither is an object, so Code gives "" for both.
Reply ToReply(const httplib::Result& r) {
    Reply out;
    if (!r) {
        out.status = -1;
        return out;
    }
    out.status = r->status;
    if (!r->body.empty()) out.body = json::parse(r->body, nullptr, false);
    return out;
}
httplib::Headers Auth(const std::string& token) {
    if (token.empty()) return {};
    return {{"Authorization", "Bearer " + token}};
}
}  // namespace

Reply Api::Post(const std::string& path, const json& body, const std::string& token) {
    return PostRaw(path, body.dump(), token);
}
Reply Api::PostRaw(const std::string& path, const std::string& body, const std::string& token) {
    return ToReply(client_->Post(path.c_str(), Auth(token), body, "application/json"));
}
Reply Api::Get(const std::string& path, const std::string& token) {
    return ToReply(client_->Get(path.c_str(), Auth(token)));
}
Reply Api::Delete(const std::string& path, const std::string& token) {
    return ToReply(client_->Delete(path.c_str(), Auth(token)));
}
std::string Api::GetText(const std::string& path) {
    auto r = client_->Get(path.c_str());
    return r ? r->body : "";
}

ServerOptions TestOptions(const Clock* clock) {
    ServerOptions o;
    // Port 0 lets the kernel choose, so that servers of tests running in parallel do not collide.
    o.httpPort = o.relayPort = o.relaySecurePort = 0;
    o.clock = clock;
    o.rateLimitPerSecond = 0;
    o.signInsPerMinute = 0;
    o.lobby.maxRoomsPerPlayer = 0;
    o.allocations.maxPerPlayer = 0;
    o.logLevel = LogLevel::Error;
    o.httpThreads = 4;
    return o;
}

void ServiceFixture::SetUp() {
    server = std::make_unique<Server>(Options());
    std::string error;
    ASSERT_TRUE(server->Start(&error)) << error;
    // The port has to be read after Start, since the default options leave its choice to the
    // kernel.
    api = std::make_unique<Api>("127.0.0.1", server->HttpPort());
}

void ServiceFixture::TearDown() {
    // The client goes first, which closes its kept-alive connection before the server stops. This
    // also runs after a failed SetUp, when api may still be null.
    api.reset();
    if (server) server->Stop();
}

Player ServiceFixture::SignIn(Api* via) {
    Reply r = (via ? via : api.get())->Post("/v1/auth/anonymous", json::object());
    // EXPECT only records the failure and the call goes on; an error object in the body then gives
    // a Player with empty id and token.
    EXPECT_EQ(r.status, 200) << r.body.dump();
    return {r.body.value("playerId", ""), r.body.value("token", "")};
}

json ServiceFixture::CreateRoom(const Player& host, const std::string& name, int maxPlayers,
                                bool isPrivate, const json& data) {
    Reply r = api->Post(
        "/v1/lobbies",
        {{"name", name}, {"maxPlayers", maxPlayers}, {"isPrivate", isPrivate}, {"data", data}},
        host.token);
    EXPECT_EQ(r.status, 200) << r.body.dump();
    return r.body;
}

json ServiceFixture::Allocate(const Player& host, int maxConnections) {
    Reply r = api->Post("/v1/relay/allocations",
                        {{"maxConnections", maxConnections}, {"region", "default"}}, host.token);
    EXPECT_EQ(r.status, 200) << r.body.dump();
    return r.body;
}

std::string ServiceFixture::JoinCode(const Player& host, const json& allocation) {
    // The URL takes the allocation id in hex; the same answer also holds it in Base64, which
    // RelayConfigFor decodes.
    Reply r = api->Post(
        "/v1/relay/allocations/" + allocation["allocationIdHex"].get<std::string>() + "/joincode",
        json::object(), host.token);
    EXPECT_EQ(r.status, 200) << r.body.dump();
    return r.body.value("joinCode", "");
}

json ServiceFixture::JoinRelay(const Player& client, const std::string& code) {
    Reply r = api->Post("/v1/relay/join", {{"joinCode", code}}, client.token);
    EXPECT_EQ(r.status, 200) << r.body.dump();
    return r.body;
}

RelayClientConfig RelayConfigFor(const json& a, bool secure) {
    RelayClientConfig c;
    // Endpoint 0 is the plain one, endpoint 1 the secure one.
    const json& ep = a["endpoints"][secure ? 1 : 0];
    c.host = ep["host"].get<std::string>();
    c.port = ep["port"].get<int>();
    c.secure = secure;
    c.allocationId = FromBase64(a["allocationId"].get<std::string>()).value();
    c.key = FromBase64(a["key"].get<std::string>()).value();
    c.connectionData = FromBase64(a["connectionData"].get<std::string>()).value();
    return c;
}

// Each wait gets the whole timeoutMs, so skipped events lengthen the total. After 64 events of
// other types the search gives up.
bool ReceiveType(RelayClient& c, RelayEvent::Type type, RelayEvent* out, int timeoutMs) {
    for (int i = 0; i < 64; ++i) {
        if (!c.Receive(out, timeoutMs)) return false;
        if (out->type == type) return true;
    }
    return false;
}

Bytes ToBytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

Bytes FetchCookie(RelayClient& via, const RelayClientConfig& cfg) {
    // A secure bind carries a key of this length and a plain one carries none; the repeated 7 is
    // only filler.
    const Bytes pub(relay::kKxKeyBytes, 7);
    via.SendRaw(relay::EncodeBind(cfg.allocationId, cfg.connectionData, 1, cfg.key,
                                  cfg.secure ? &pub : nullptr));
    Bytes answer;
    // The answer looked for is one type byte followed by the cookie. Other datagrams may arrive
    // first, so up to 8 are examined, and 2 s of silence ends the wait.
    for (int i = 0; i < 8 && via.ReceiveRaw(&answer, 2000); ++i)
        if (answer.size() == 1 + relay::kCookieBytes && answer[0] == relay::kCookie)
            return Bytes(answer.begin() + 1, answer.end());
    return {};
}

}  // namespace boleia::services::testing

// ServicesClient: sign-in, lobby and relay calls as tasks over the services' HTTP API.
#include <chrono>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/services/http_worker.h"
#include "platform/services/services.h"
#include "platform/services/wire_records.h"
#include "platform/store/store.h"
#include "services/codec.h"

namespace boleia::services {

using nlohmann::json;
using namespace client;

constexpr const char* kDeviceIdKey = "SERVICES_DEVICE_ID";
constexpr const char* kDeviceSecretKey = "SERVICES_DEVICE_SECRET";
// Renew a token this long before it lapses, so a call never leaves with a dying one.
constexpr int64_t kRenewMarginMs = 60'000;

// Shared by the client and its running calls: each coroutine below takes the pointer by value, so
// a suspended call keeps the state alive, worker included.
struct ServicesClient::State {
    boleia::Store* store = nullptr;
    std::string baseUrl;
    bool initialized = false;
    std::string playerId;
    std::string token;  // never logged
    int64_t expiresMs = 0;
    // When the token is renewed, on the monotonic clock: the token's lifetime as the services
    // gave it, counted from its arrival, so that a device clock set forwards or backwards
    // neither renews on every call nor lets the token lapse.
    std::chrono::steady_clock::time_point renewAt{};
    // Declared last and so destroyed first: its thread is joined and its queue settled while the
    // fields above still exist.
    HttpWorker worker;
};

namespace {

using StatePtr = std::shared_ptr<ServicesClient::State>;

// Wall-clock time, on the same scale as expiresMs. SignInWith uses it to turn an expiry into a
// remaining time.
int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Ids reach the path as one segment whatever they hold.
std::string Segment(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Bytes are read as unsigned: std::isalnum needs a non-negative value, and the shift below
    // must give an index from 0 to 15.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            // '/' is 0x2F, so it becomes "%2F" and "a/b" stays one segment, "a%2Fb".
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// "host:port" or "http(s)://host[:port]", without a trailing slash; "" when unusable.
std::string NormalizeBaseUrl(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    if (url.find("://") == std::string::npos) url = "http://" + url;
    auto scheme = url.substr(0, url.find("://"));
    if (scheme != "http" && scheme != "https") return "";
    std::string rest = url.substr(scheme.size() + 3);
    // Only a host and port may remain: request paths start with their own '/', so a path, query,
    // fragment or user part is refused.
    if (rest.empty() || rest.find_first_of("/?#@ ") != std::string::npos) return "";
    auto colon = rest.rfind(':');
    if (colon != std::string::npos) {
        std::string port = rest.substr(colon + 1);
        // The order matters: std::stoi throws on text without digits and on overflow, so
        // emptiness, length and digits are checked first. Five digits reach 99999 at most, which
        // leaves the range check to refuse 0 and anything above 65535.
        if (colon == 0 || port.empty() || port.size() > 5 ||
            port.find_first_not_of("0123456789") != std::string::npos || std::stoi(port) == 0 ||
            std::stoi(port) > 65535)
            return "";
    }
    return url;
}

// Shared by the first sign-in, which passes an empty token, and by renewals, which pass the
// current one. The state changes only after the answer has been read, so a failed request leaves
// the previous player and token in place.
Task<SignInResult> SignInWith(StatePtr s, std::string path, json body, std::string token) {
    // Requests are named locals: GCC 12 mishandles braced temporaries inside co_await.
    HttpRequest request{"POST", std::move(path), body.dump(), std::move(token)};
    HttpReply reply = co_await s->worker.Send(s->baseUrl, std::move(request));
    json j = json::parse(reply.body, nullptr, false);
    std::string newToken;
    SignInResult result = wire::ReadSignIn(j, &newToken);
    s->playerId = result.playerId;
    s->token = std::move(newToken);
    s->expiresMs = result.expiresMs;
    // With expiresMs 3,600,000 ms ahead of NowMs(), renewal falls due 3,540,000 ms from now. With
    // less than a minute left the sum lands in the past, and the next Call renews first.
    s->renewAt = std::chrono::steady_clock::now() +
                 std::chrono::milliseconds(result.expiresMs - NowMs() - kRenewMarginMs);
    co_return result;
}

// The common path of the lobby and relay calls: check the state, renew if due, send, parse. Being
// a coroutine, it reports its throws through the task and not to the caller directly. A null body
// means none.
Task<json> Call(StatePtr s, std::string method, std::string path, json body = nullptr) {
    if (!s->initialized)
        throw ServicesException("not_initialized", 0, "call Initialize with the services address");
    if (s->token.empty()) throw ServicesException("not_signed_in", 0, "sign in first");
    // A failed renewal throws here, so the call itself is then not sent.
    if (std::chrono::steady_clock::now() >= s->renewAt)
        co_await SignInWith(s, "/v1/auth/renew", json::object(), s->token);
    // Built after the renewal, which replaces s->token; built earlier, it would carry the old one.
    HttpRequest request{std::move(method), std::move(path), body.is_null() ? "" : body.dump(),
                        s->token};
    HttpReply reply = co_await s->worker.Send(s->baseUrl, std::move(request));
    // A success without content counts as an empty object, so calls that expect no data don't fail
    // in the parser.
    if (reply.body.empty()) co_return json::object();
    json j = json::parse(reply.body, nullptr, false);
    if (j.is_discarded())
        throw ServicesException("invalid_response", reply.status, "answer is not JSON");
    co_return j;
}

// A store given to the constructor wins. Otherwise the current world is looked up at each sign-in,
// and the result may be null.
boleia::Store* StoreFor(const StatePtr& s) {
    if (s->store) return s->store;
    World* world = World::Current();
    return world ? world->store : nullptr;
}

Task<void> InitializeImpl(StatePtr s, std::string baseUrl) {
    std::string url = NormalizeBaseUrl(baseUrl);
    if (url.empty()) {
        // A bad address blocks further calls until a good one is given. Even the previous address
        // then starts afresh, because the shortcut below needs `initialized`.
        s->initialized = false;
        throw ServicesException("invalid_argument", 0, "not a services address: " + baseUrl);
    }
    if (s->initialized && url == s->baseUrl) co_return;
    s->baseUrl = url;
    s->initialized = true;
    // The player and token belong to the previous address, so none of it may go to the new one.
    s->playerId.clear();
    s->token.clear();
    s->expiresMs = 0;
    s->renewAt = {};
}

Task<SignInResult> SignInImpl(StatePtr s) {
    if (!s->initialized)
        throw ServicesException("not_initialized", 0, "call Initialize with the services address");
    json body = json::object();
    if (boleia::Store* store = StoreFor(s)) {
        // If either key is missing both are made anew, because the id and the secret are only
        // useful as a pair.
        if (!store->HasKey(kDeviceIdKey) || !store->HasKey(kDeviceSecretKey)) {
            store->SetString(kDeviceIdKey, RandomId(16));
            store->SetString(kDeviceSecretKey, Hex(RandomBytes(32)));
            // A failed save doesn't stop the sign-in; it goes on with the values just set.
            if (!store->Save())
                Log::Warning("[SERVICES] device identity not saved: a new player next run");
        }
        body["deviceId"] = store->GetString(kDeviceIdKey);
        body["deviceSecret"] = store->GetString(kDeviceSecretKey);
    } else {
        // The body stays an empty object, so no device identity is sent.
        Log::Warning("[SERVICES] no store: signing in as a new player");
    }
    co_return co_await SignInWith(s, "/v1/auth/anonymous", std::move(body), "");
}

// Renews at once, however long the token still has. It goes to SignInWith directly because Call
// could renew by itself first and so do it twice.
Task<SignInResult> RenewImpl(StatePtr s) {
    if (!s->initialized)
        throw ServicesException("not_initialized", 0, "call Initialize with the services address");
    if (s->token.empty()) throw ServicesException("not_signed_in", 0, "sign in first");
    co_return co_await SignInWith(s, "/v1/auth/renew", json::object(), s->token);
}

// For the calls whose answer is a whole room: create, get, update data and join.
Task<Room> RoomCall(StatePtr s, std::string method, std::string path, json body) {
    json j = co_await Call(s, std::move(method), std::move(path), std::move(body));
    co_return wire::ReadRoom(j);
}

// Drops the answer, but still waits for it, so an error status or a body that isn't JSON fails the
// task.
Task<void> EmptyCall(StatePtr s, std::string method, std::string path) {
    co_await Call(s, std::move(method), std::move(path));
}

Task<RoomQueryResult> QueryImpl(StatePtr s, RoomQuery query) {
    json j = co_await Call(s, "POST", "/v1/lobbies/query", wire::WriteQuery(query));
    co_return wire::ReadQueryResult(j);
}

Task<std::vector<std::string>> JoinedImpl(StatePtr s) {
    json j = co_await Call(s, "GET", "/v1/lobbies/joined");
    co_return wire::ReadJoinedRooms(j);
}

Task<Allocation> CreateAllocationImpl(StatePtr s, int maxConnections, std::string region) {
    json body = {{"maxConnections", maxConnections}};
    // An empty region is left out of the request, not sent as "".
    if (!region.empty()) body["region"] = region;
    json j = co_await Call(s, "POST", "/v1/relay/allocations", std::move(body));
    co_return wire::ReadAllocation(j);
}

Task<std::string> JoinCodeImpl(StatePtr s, std::string allocationIdHex) {
    json j =
        co_await Call(s, "POST", "/v1/relay/allocations/" + Segment(allocationIdHex) + "/joincode",
                      json::object());
    co_return wire::ReadJoinCode(j);
}

Task<JoinAllocation> JoinByCodeImpl(StatePtr s, std::string joinCode) {
    json body = {{"joinCode", joinCode}};  // built outside co_await: GCC 12 rejects it inside
    json j = co_await Call(s, "POST", "/v1/relay/join", std::move(body));
    co_return wire::ReadJoinAllocation(j);
}

}  // namespace

// The base class is initialized before the members, so what() is built from `code` and `message`
// before they are moved from. It reads like "not_signed_in: sign in first".
ServicesException::ServicesException(std::string code, int httpStatus, std::string message)
    : std::runtime_error(code + ": " + message),
      code_(std::move(code)),
      httpStatus_(httpStatus),
      message_(std::move(message)) {}

// The first match wins. The pointer leads into `endpoints`, so it lasts only while the allocation
// lives and that vector is unchanged.
const RelayEndpoint* Allocation::FindEndpoint(const std::string& connectionType) const {
    for (const auto& e : endpoints)
        if (e.connectionType == connectionType) return &e;
    return nullptr;
}

ServicesClient::ServicesClient(boleia::Store* store) : state_(std::make_shared<State>()) {
    state_->store = store;
}
ServicesClient::~ServicesClient() = default;

Task<void> ServicesClient::Initialize(std::string baseUrl) {
    return InitializeImpl(state_, std::move(baseUrl));
}
bool ServicesClient::IsInitialized() const {
    return state_->initialized;
}
// Refers to the live state: the text changes when Initialize takes another address.
const std::string& ServicesClient::BaseUrl() const {
    return state_->baseUrl;
}

Task<SignInResult> ServicesClient::SignInAnonymously() {
    return SignInImpl(state_);
}
Task<SignInResult> ServicesClient::RenewToken() {
    return RenewImpl(state_);
}
// Tells only that a token is held; its expiry isn't looked at, since Call renews when needed.
bool ServicesClient::IsSignedIn() const {
    return !state_->token.empty();
}
const std::string& ServicesClient::PlayerId() const {
    return state_->playerId;
}

Task<Room> ServicesClient::CreateRoom(CreateRoomOptions options) {
    return RoomCall(state_, "POST", "/v1/lobbies", wire::WriteCreateRoom(options));
}
Task<Room> ServicesClient::GetRoom(std::string roomId) {
    // The null body becomes "" in Call, and a GET sends none.
    return RoomCall(state_, "GET", "/v1/lobbies/" + Segment(roomId), nullptr);
}
Task<Room> ServicesClient::UpdateRoomData(std::string roomId, RoomDataUpdate update) {
    return RoomCall(state_, "POST", "/v1/lobbies/" + Segment(roomId) + "/data",
                    wire::WriteDataUpdate(update));
}
Task<RoomQueryResult> ServicesClient::QueryRooms(RoomQuery query) {
    return QueryImpl(state_, std::move(query));
}
Task<Room> ServicesClient::JoinRoomById(std::string roomId) {
    return RoomCall(state_, "POST", "/v1/lobbies/" + Segment(roomId) + "/join", json::object());
}
Task<void> ServicesClient::SendHeartbeat(std::string roomId) {
    // Without a body argument Call passes "", which the worker turns into "{}" for a POST.
    return EmptyCall(state_, "POST", "/v1/lobbies/" + Segment(roomId) + "/heartbeat");
}
Task<void> ServicesClient::DeleteRoom(std::string roomId) {
    return EmptyCall(state_, "DELETE", "/v1/lobbies/" + Segment(roomId));
}
Task<void> ServicesClient::RemovePlayer(std::string roomId, std::string playerId) {
    // Each id is encoded by itself, so the slashes between the segments are the only ones in the
    // path.
    return EmptyCall(state_, "DELETE",
                     "/v1/lobbies/" + Segment(roomId) + "/players/" + Segment(playerId));
}
Task<std::vector<std::string>> ServicesClient::GetJoinedRooms() {
    return JoinedImpl(state_);
}

Task<Allocation> ServicesClient::CreateAllocation(int maxConnections, std::string region) {
    return CreateAllocationImpl(state_, maxConnections, std::move(region));
}
Task<std::string> ServicesClient::GetJoinCode(std::string allocationIdHex) {
    return JoinCodeImpl(state_, std::move(allocationIdHex));
}
Task<JoinAllocation> ServicesClient::JoinAllocationByCode(std::string joinCode) {
    return JoinByCodeImpl(state_, std::move(joinCode));
}

}  // namespace boleia::services

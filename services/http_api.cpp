// HTTP routes of sign-in, lobby and relay allocation; see docs/services-api.md.
#include "services/http_api.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "services/errors.h"
#include "services/log.h"

namespace boleia::services {

namespace {

using nlohmann::json;
using Handler = std::function<json(const http::Request&, http::Response&)>;

// [SECTION] Reading request bodies

json Body(const http::Request& req) {
    // An empty body counts as {}, so calls whose fields are all optional work without one, and the
    // others fail by naming the missing field.
    if (req.body.empty()) return json::object();
    try {
        json j = json::parse(req.body);
        // ServiceError is not a json exception, so this throw passes the catch clauses below
        // unchanged.
        if (!j.is_object()) throw err::InvalidJson("request body must be a JSON object");
        return j;
    } catch (const json::parse_error&) {
        throw err::InvalidJson("request body is not valid JSON");
    } catch (const json::out_of_range&) {  // a number past the range of a double: "1e400"
        throw err::InvalidJson("request body holds a number too large to read");
    }
}

// A missing key and an explicit null both give the fallback. A value of another type is an error,
// so a client's mistake is not silently replaced by the default.
std::string OptString(const json& j, const char* key, const std::string& fallback = "") {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return fallback;
    if (!it->is_string()) throw err::InvalidArgument(std::string(key) + " must be a string");
    return it->get<std::string>();
}
std::string ReqString(const json& j, const char* key) {
    if (!j.contains(key)) throw err::InvalidArgument(std::string(key) + " is required");
    return OptString(j, key);
}
// The integer at key, checked against lo..hi before it is narrowed, so 2^32+5 is out of
// range rather than 5. Without fallback the key is required.
int IntIn(const json& j, const char* key, int lo, int hi, std::optional<int> fallback) {
    const std::string range = std::to_string(lo) + " to " + std::to_string(hi);
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) {
        if (fallback) return *fallback;
        throw err::InvalidArgument(std::string(key) + " is required (" + range + ")");
    }
    // A number written with a fraction or exponent is held as floating point, so 5.0 is refused
    // although its value is whole.
    if (!it->is_number_integer())
        throw err::InvalidArgument(std::string(key) + " must be an integer from " + range);
    bool inRange = false;
    // The parser stores non-negative integers as unsigned and negative ones as signed. Each is
    // read in its own type, because a value above the int64 range would otherwise wrap before the
    // check.
    if (it->is_number_unsigned()) {
        const uint64_t v = it->get<uint64_t>();
        // The order matters: a negative hi would become a huge number in the cast, so it is ruled
        // out first, and only once v <= hi is known does v surely fit int64 for the comparison
        // with lo. With hi = 100, 4294967301 already fails at v <= hi.
        inRange = hi >= 0 && v <= static_cast<uint64_t>(hi) && static_cast<int64_t>(v) >= lo;
    } else {
        const int64_t v = it->get<int64_t>();
        inRange = v >= lo && v <= hi;
    }
    if (!inRange) throw err::InvalidArgument(std::string(key) + " must be " + range);
    return static_cast<int>(it->get<int64_t>());
}
bool OptBool(const json& j, const char* key, bool fallback) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return fallback;
    // Numbers and strings are not converted: 1 and "true" are both refused.
    if (!it->is_boolean()) throw err::InvalidArgument(std::string(key) + " must be true or false");
    return it->get<bool>();
}

Visibility ReadVisibility(const json& v, const std::string& key) {
    // v is the entry's own object, so visibility is set per key and is public when left out. key
    // serves only the error message.
    std::string vis = OptString(v, "visibility", "public");
    if (vis == "public") return Visibility::Public;
    if (vis == "member") return Visibility::Member;
    throw err::InvalidArgument("visibility of \"" + key + "\" must be \"public\" or \"member\"");
}

// {"key": {"value": "...", "visibility": "public"|"member"}, "gone": null}
std::vector<DataChange> ReadData(const json& j) {
    std::vector<DataChange> out;
    auto it = j.find("data");
    // No data gives an empty list, that is no changes, rather than an error.
    if (it == j.end() || it->is_null()) return out;
    if (!it->is_object()) throw err::InvalidArgument("data must be an object");
    // Each key comes up once, in sorted order: the json object is a sorted map, and a key repeated
    // in the request was already reduced to one while parsing.
    for (const auto& [key, v] : it->items()) {
        if (v.is_null()) {
            // nullopt keeps "no value" distinct from a value that is the empty string.
            out.push_back({key, std::nullopt});
            continue;
        }
        if (!v.is_object()) throw err::InvalidArgument("data \"" + key + "\" must be an object");
        out.push_back({key, DataValue{ReqString(v, "value"), ReadVisibility(v, key)}});
    }
    return out;
}

QueryOptions ReadQuery(const json& j) {
    QueryOptions q;
    // Only a missing count becomes 10; one outside 1 to kMaxQueryCount is refused, not clamped.
    q.count = IntIn(j, "count", 1, kMaxQueryCount, 10);
    q.continuationToken = OptString(j, "continuationToken");
    if (auto f = j.find("filters"); f != j.end() && !f->is_null()) {
        if (!f->is_array()) throw err::InvalidArgument("filters must be an array");
        for (const auto& e : *f) {
            if (!e.is_object()) throw err::InvalidArgument("each filter must be an object");
            auto field = ParseFilterField(ReqString(e, "field"));
            auto op = ParseFilterOp(ReqString(e, "op"));
            if (!field) throw err::InvalidArgument("unknown filter field");
            if (!op) throw err::InvalidArgument("unknown filter op (EQ NE LT LE GT GE)");
            // The value is text for every field, so a number has to be sent quoted: "4" is
            // accepted, 4 is not.
            q.filters.push_back({*field, *op, ReqString(e, "value")});
        }
    }
    if (auto o = j.find("order"); o != j.end() && !o->is_null()) {
        if (!o->is_array()) throw err::InvalidArgument("order must be an array");
        for (const auto& e : *o) {
            if (!e.is_object()) throw err::InvalidArgument("each order must be an object");
            auto field = ParseOrderField(ReqString(e, "field"));
            if (!field) throw err::InvalidArgument("unknown order field (created, name)");
            // Entries keep the order of the request; each one is ascending unless it says
            // otherwise.
            q.order.push_back({*field, OptBool(e, "descending", false)});
        }
    }
    return q;
}

// [SECTION] Writing responses

json RoomJson(const Room& r) {
    // Made an array explicitly: a default json would be written as null when there are no members.
    // The same goes for the data object below.
    json members = json::array();
    for (const auto& m : r.members)
        members.push_back({{"playerId", m.playerId}, {"joinedMs", m.joinedMs}});
    json data = json::object();
    for (const auto& [k, v] : r.data)
        data[k] = {{"value", v.value},
                   {"visibility", v.visibility == Visibility::Member ? "member" : "public"}};
    return {{"id", r.id},
            {"name", r.name},
            {"maxPlayers", r.maxPlayers},
            {"availableSlots", r.AvailableSlots()},
            {"isPrivate", r.isPrivate},
            {"hostId", r.hostId},
            {"members", members},
            {"data", data},
            {"createdMs", r.createdMs},
            {"lastHeartbeatMs", r.lastHeartbeatMs}};
}

json AllocationJson(const Allocation& a) {
    // a.id is hex; clients get its raw bytes as base64 and the hex form beside it. Calls that
    // carry the id in the path need the hex form, as base64 may contain a slash. An id that is not
    // hex would give an empty string here.
    return {{"allocationId", Base64(FromHex(a.id).value_or(Bytes{}))},
            {"allocationIdHex", a.id},
            {"region", a.region},
            {"maxConnections", a.maxConnections},
            {"key", Base64(a.key)},
            {"connectionData", Base64(a.connectionData)},
            {"relayInstance", a.relayInstance},
            {"endpoints", json::array({{{"connectionType", "udp"},
                                        {"host", a.relayHost},
                                        {"port", a.relayPort},
                                        {"secure", false}},
                                       {{"connectionType", "dtls"},
                                        {"host", a.relayHost},
                                        {"port", a.relaySecurePort},
                                        {"secure", true}}})}};
}

json SessionJson(const Session& s) {
    return {{"playerId", s.playerId}, {"token", s.token}, {"expiresMs", s.expiresMs}};
}

// [SECTION] Path parameters

// Ids are checked before they reach the store: one that cannot exist is simply absent.
bool IdShaped(const std::string& id, size_t maxLength, bool hexOnly) {
    if (id.empty() || id.size() > maxLength) return false;
    for (char c : id) {
        // Lower case only, matching what Hex writes; "AB" is not a hex id here.
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        // The ranges are spelled out because isalnum depends on the locale and is undefined for
        // negative char values.
        const bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (hexOnly ? !hex : !word) return false;
    }
    return true;
}
// Returns a reference into req, so it is good only while the request lives. i counts the {} places
// of the route from 0 and must be one the route has.
const std::string& RoomIdOf(const http::Request& req, size_t i = 0) {
    if (!IdShaped(req.params[i], 64, false)) throw err::LobbyNotFound();
    return req.params[i];
}
const std::string& AllocationIdOf(const http::Request& req) {
    // IdShaped only caps the length, so the size test turns away shorter ids: exactly 32 digits,
    // that is 16 bytes, pass.
    if (!IdShaped(req.params[0], 32, true) || req.params[0].size() != 32)
        throw err::AllocationNotFound();
    return req.params[0];
}
const std::string& PlayerIdOf(const http::Request& req, size_t i) {
    if (!IdShaped(req.params[i], 64, false)) throw err::NotMember();
    return req.params[i];
}

// Failures that guessing produces; each one costs the source address (AddressBackoff).
bool IsGuessFailure(const std::string& code) {
    // These are compared with the code strings set in errors.h. Expired and missing tokens are
    // left out, since they arise in normal use without guessing.
    return code == "invalid_token" || code == "invalid_device_secret" ||
           code == "join_code_not_found";
}

std::string Number(double v) {
    // to_string always writes six decimals. Zeros go first, then a bare point: 20 goes from
    // "20.000000" to "20." to "20", and 0.5 ends as "0.5". The point stops the trimming, so 100
    // keeps its zeros.
    std::string text = std::to_string(v);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

// [SECTION] Routes

class Routes : public std::enable_shared_from_this<Routes> {
public:
    explicit Routes(const ApiContext& ctx) : ctx_(ctx) {}

    // Wraps a handler: counts, turns away addresses in back-off, catches ServiceError,
    // writes JSON; 204 when it returns null. Guess-shaped failures count against the
    // caller's address.
    http::Handler Wrap(Handler h, bool guarded = true) const {
        // The handler keeps the Routes object alive through self. shared_from_this needs an owner
        // that already exists, so Routes must be made with make_shared, and Wrap cannot be called
        // from its constructor.
        return
            [self = shared_from_this(), h, guarded](const http::Request& req, http::Response& res) {
                const ApiContext& ctx_ = self->ctx_;
                // Counted before any check, so refused calls are included. Relaxed order is
                // enough, as no other data depends on the counter.
                ctx_.metrics->httpRequests.fetch_add(1, std::memory_order_relaxed);
                try {
                    // A null backoff means the feature is off. guarded is false for the health
                    // check, which therefore answers even an address that is waiting.
                    if (guarded && ctx_.backoff) {
                        // Comes before the handler, so during a wait even a call with a valid
                        // token is refused. backed_off is not a guess failure, so asking again too
                        // early does not lengthen the wait.
                        if (int64_t wait = ctx_.backoff->WaitMs(req.remoteIpv4); wait > 0)
                            throw err::BackedOff(wait);
                    }
                    json out = h(req, res);
                    // Handlers with nothing to report return nullptr, which becomes a null json.
                    if (out.is_null()) {
                        res.status = 204;
                        res.body.clear();
                    } else {
                        // Set after the handler has returned, so any status or body it put into
                        // res itself is replaced.
                        res.status = 200;
                        res.body = out.dump();
                        res.contentType = "application/json";
                    }
                } catch (const ServiceError& e) {
                    // The returned wait is ignored: this call still gets its own error, and the
                    // wait shows from the next one. This clause has to come before the
                    // std::exception one, which would otherwise catch ServiceError too and turn it
                    // into a 500.
                    if (ctx_.backoff && IsGuessFailure(e.Code()))
                        ctx_.backoff->Failed(req.remoteIpv4);
                    SendError(e, res, ctx_.metrics);
                } catch (const std::exception& e) {
                    // The cause goes to the log only; the client sees the general internal error.
                    slog::Error(std::string("http: unexpected failure: ") + e.what());
                    SendError(err::Internal(), res, ctx_.metrics);
                }
            };
    }

    static std::string BearerToken(const http::Request& req) {
        static const std::string kBearer = "Bearer ";
        const std::string& header = req.authorization;
        // The <= also refuses a header that is just "Bearer " with no token after it. The
        // comparison is case-sensitive.
        if (header.size() <= kBearer.size() || header.compare(0, kBearer.size(), kBearer) != 0)
            throw err::Unauthorized();
        return header.substr(kBearer.size());
    }

    // The signed-in caller's player id, after its rate limit.
    std::string Caller(const http::Request& req) const {
        // The token is verified before the limiter is touched, so a forged one cannot use up the
        // allowance of the player it names.
        std::string player = ctx_.auth->Verify(BearerToken(req));
        // The "p:" and "a:" prefixes keep player ids and addresses from sharing an entry in the
        // one limiter.
        if (!ctx_.limiter->Allow("p:" + player))
            throw err::RateLimited(
                "rate limited: at most " + Number(ctx_.limiter->RatePerSecond()) +
                " calls/s per player (bursts of " + Number(ctx_.limiter->Burst()) + ")");
        return player;
    }

    void SignInAllowed(const http::Request& req) const {
        // Optional second limiter for sign-ins alone, asked first, so a call it refuses takes
        // nothing from the general one. The rate is kept per second and shown per minute: 0.5
        // reads as 30.
        if (ctx_.signIns && !ctx_.signIns->Allow(req.remoteAddr))
            throw err::RateLimited("rate limited: at most " +
                                   Number(ctx_.signIns->RatePerSecond() * 60) +
                                   " sign-ins a minute from one address");
        // There is no player id yet at sign-in, so the address stands in as the key.
        if (!ctx_.limiter->Allow("a:" + req.remoteAddr))
            throw err::RateLimited(
                "rate limited: at most " + Number(ctx_.limiter->RatePerSecond()) +
                " sign-ins/s from one address (bursts of " + Number(ctx_.limiter->Burst()) + ")");
    }

    void Install(http::Router& s) const {
        // Copied into each handler below. Once InstallRoutes returns, these copies are what keeps
        // the object alive.
        auto self = shared_from_this();
        s.Add("GET", "/healthz",
              Wrap(
                  [self](const auto&, auto&) -> json {
                      return {{"status", "ok"},
                              {"instance", self->ctx_.instanceId},
                              {"store", self->ctx_.backendName}};
                  },
                  false));
        // Added without Wrap because the reply is plain text, not JSON. Requests here are
        // therefore not counted in httpRequests and are not held back by the back-off. The gauges
        // are read anew on each request.
        s.Add("GET", "/metrics", [self](const http::Request&, http::Response& res) {
            res.body = RenderPrometheus(*self->ctx_.metrics, self->ctx_.gauges());
            res.contentType = "text/plain; version=0.0.4";
        });

        s.Add("POST", "/v1/auth/anonymous", Wrap([self](const auto& req, auto&) -> json {
                  // Before the body is parsed, so a refused sign-in costs little.
                  self->SignInAllowed(req);
                  json b = Body(req);
                  // Missing fields arrive as empty strings: both empty makes a new player, and
                  // only one of them is refused by SignInAnonymous.
                  return SessionJson(self->ctx_.auth->SignInAnonymous(
                      OptString(b, "deviceId"), OptString(b, "deviceSecret")));
              }));
        s.Add("POST", "/v1/auth/renew", Wrap([self](const auto& req, auto&) -> json {
                  // Called for its checks, chiefly the rate limit, so the player id is dropped.
                  // Renew then verifies the token a second time.
                  self->Caller(req);
                  return SessionJson(self->ctx_.auth->Renew(BearerToken(req)));
              }));

        s.Add("POST", "/v1/lobbies", Wrap([self](const auto& req, auto&) -> json {
                  // Here and in the routes below, the token and the rate limit are checked before
                  // the body is read, so an unsigned caller learns nothing about its arguments.
                  const std::string me = self->Caller(req);
                  json b = Body(req);
                  std::map<std::string, DataValue> data;
                  // Entries without a value are skipped: a new room has no keys to remove.
                  for (auto& c : ReadData(b))
                      if (c.value) data[c.key] = *c.value;
                  // The empty braces mean no fallback, which makes the field required. The upper
                  // bound comes from the lobby's limits, so the error message states the limit in
                  // force.
                  const int maxPlayers =
                      IntIn(b, "maxPlayers", 1, self->ctx_.lobby->Limits().maxPlayersLimit, {});
                  return RoomJson(self->ctx_.lobby->Create(me, ReqString(b, "name"), maxPlayers,
                                                           OptBool(b, "isPrivate", false), data));
              }));
        s.Add("POST", "/v1/lobbies/query", Wrap([self](const auto& req, auto&) -> json {
                  const std::string me = self->Caller(req);
                  QueryResult r = self->ctx_.lobby->Query(me, ReadQuery(Body(req)));
                  json rooms = json::array();
                  for (const auto& room : r.rooms) rooms.push_back(RoomJson(room));
                  json out = {{"results", rooms}};
                  // The last page is marked with null, not with an empty string.
                  out["continuationToken"] =
                      r.continuationToken.empty() ? json(nullptr) : json(r.continuationToken);
                  return out;
              }));
        // This path would also fit the {} pattern added next, so it is added first; otherwise a
        // router that tries routes in order would take "joined" for a room id.
        s.Add("GET", "/v1/lobbies/joined", Wrap([self](const auto& req, auto&) -> json {
                  // The outer braces make an object with one member; with a single pair the result
                  // would be a two-element array.
                  return {{"lobbyIds", self->ctx_.lobby->JoinedRooms(self->Caller(req))}};
              }));
        s.Add("GET", "/v1/lobbies/{}", Wrap([self](const auto& req, auto&) -> json {
                  const std::string me = self->Caller(req);
                  // The routes do not judge who may see or change a room: they hand the caller's
                  // id to the lobby along with the room id.
                  return RoomJson(self->ctx_.lobby->Get(me, RoomIdOf(req)));
              }));
        s.Add("POST", "/v1/lobbies/{}/data", Wrap([self](const auto& req, auto&) -> json {
                  const std::string me = self->Caller(req);
                  // Arguments are evaluated in no fixed order, so a call with both a bad room id
                  // and bad data may get either error.
                  return RoomJson(
                      self->ctx_.lobby->UpdateData(me, RoomIdOf(req), ReadData(Body(req))));
              }));
        s.Add("POST", "/v1/lobbies/{}/join", Wrap([self](const auto& req, auto&) -> json {
                  const std::string me = self->Caller(req);
                  return RoomJson(self->ctx_.lobby->Join(me, RoomIdOf(req)));
              }));
        s.Add("POST", "/v1/lobbies/{}/heartbeat", Wrap([self](const auto& req, auto&) -> json {
                  const std::string me = self->Caller(req);
                  self->ctx_.lobby->Heartbeat(me, RoomIdOf(req));
                  // Null makes Wrap answer 204 with no body.
                  return nullptr;
              }));
        s.Add("DELETE", "/v1/lobbies/{}", Wrap([self](const auto& req, auto&) -> json {
                  const std::string me = self->Caller(req);
                  self->ctx_.lobby->Delete(me, RoomIdOf(req));
                  return nullptr;
              }));
        s.Add("DELETE", "/v1/lobbies/{}/players/{}", Wrap([self](const auto& req, auto&) -> json {
                  const std::string me = self->Caller(req);
                  // me is who asks; the second path parameter is who is to be removed, and the two
                  // may differ.
                  self->ctx_.lobby->RemovePlayer(me, RoomIdOf(req), PlayerIdOf(req, 1));
                  return nullptr;
              }));

        s.Add("POST", "/v1/relay/allocations", Wrap([self](const auto& req, auto&) -> json {
                  const std::string me = self->Caller(req);
                  json b = Body(req);
                  const int maxConnections =
                      IntIn(b, "maxConnections", 1, self->ctx_.relay->Limits().maxConnections, {});
                  // A missing region is passed on as an empty string.
                  return AllocationJson(
                      self->ctx_.relay->Create(me, maxConnections, OptString(b, "region")));
              }));
        s.Add("POST", "/v1/relay/allocations/{}/joincode",
              Wrap([self](const auto& req, auto&) -> json {
                  const std::string me = self->Caller(req);
                  return {{"joinCode", self->ctx_.relay->JoinCodeFor(me, AllocationIdOf(req))}};
              }));
        s.Add("POST", "/v1/relay/join", Wrap([self](const auto& req, auto&) -> json {
                  const std::string me = self->Caller(req);
                  // Both the missing-field error and an unknown code end the call here, but only
                  // join_code_not_found counts towards the back-off.
                  JoinAllocation j = self->ctx_.relay->Join(me, ReqString(Body(req), "joinCode"));
                  json out = AllocationJson(j.client);
                  // The joiner gets the same fields as the host does on creation, plus this one,
                  // so clients can read both replies with the same code.
                  out["hostConnectionData"] = Base64(j.hostConnectionData);
                  return out;
              }));
    }

private:
    // Held by value, so the caller's struct may go away after InstallRoutes. What its pointers,
    // such as metrics, lead to must still live as long as the handlers.
    ApiContext ctx_;
};

}  // namespace

void SendError(const ServiceError& e, http::Response& res, Metrics* metrics) {
    // metrics may be null, in which case the error is written but not counted. WriteError alone
    // never counts.
    if (metrics) metrics->CountError(e.Code());
    WriteError(e, res);
}

void WriteError(const ServiceError& e, http::Response& res) {
    // Replaces status, body and content type together, so nothing of a half-built reply remains in
    // them.
    res.status = e.Status();
    res.body = json{{"error", {{"code", e.Code()}, {"message", e.what()}}}}.dump();
    res.contentType = "application/json";
}

void InstallRoutes(http::Router& router, const ApiContext& ctx) {
    // Every handler holds the routes (and the context) it needs; the router owns them.
    std::make_shared<Routes>(ctx)->Install(router);
}

}  // namespace boleia::services

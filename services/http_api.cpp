// HTTP routes of sign-in, lobby and relay allocation; see docs/services-api.md.
#include "services/http_api.h"

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <set>

#include "services/errors.h"
#include "services/log.h"

namespace boleia::services {

namespace {

using nlohmann::json;
using Handler = std::function<json(const httplib::Request&, httplib::Response&)>;

void SendError(httplib::Response& res, const ServiceError& e, Metrics* metrics) {
    if (metrics) metrics->CountError(e.Code());
    res.status = e.Status();
    json body = {{"error", {{"code", e.Code()}, {"message", e.what()}}}};
    res.set_content(body.dump(), "application/json");
}

// [SECTION] Reading request bodies

json Body(const httplib::Request& req) {
    if (req.body.empty()) return json::object();
    try {
        json j = json::parse(req.body);
        if (!j.is_object()) throw err::InvalidJson("request body must be a JSON object");
        return j;
    } catch (const json::parse_error&) {
        throw err::InvalidJson("request body is not valid JSON");
    }
}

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
int64_t OptInt(const json& j, const char* key, int64_t fallback) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return fallback;
    if (!it->is_number_integer())
        throw err::InvalidArgument(std::string(key) + " must be an integer");
    return it->get<int64_t>();
}
int ReqInt(const json& j, const char* key, int lo, int hi) {
    if (!j.contains(key)) throw err::InvalidArgument(std::string(key) + " is required");
    int64_t v = OptInt(j, key, 0);
    if (v < lo || v > hi)
        throw err::InvalidArgument(std::string(key) + " must be " + std::to_string(lo) + " to " +
                                   std::to_string(hi));
    return static_cast<int>(v);
}
bool OptBool(const json& j, const char* key, bool fallback) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return fallback;
    if (!it->is_boolean()) throw err::InvalidArgument(std::string(key) + " must be true or false");
    return it->get<bool>();
}

Visibility ReadVisibility(const json& v, const std::string& key) {
    std::string vis = OptString(v, "visibility", "public");
    if (vis == "public") return Visibility::Public;
    if (vis == "member") return Visibility::Member;
    throw err::InvalidArgument("visibility of \"" + key + "\" must be \"public\" or \"member\"");
}

// {"key": {"value": "...", "visibility": "public"|"member"}, "gone": null}
std::vector<DataChange> ReadData(const json& j) {
    std::vector<DataChange> out;
    auto it = j.find("data");
    if (it == j.end() || it->is_null()) return out;
    if (!it->is_object()) throw err::InvalidArgument("data must be an object");
    for (const auto& [key, v] : it->items()) {
        if (v.is_null()) {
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
    q.count = static_cast<int>(OptInt(j, "count", 10));
    q.continuationToken = OptString(j, "continuationToken");
    if (auto f = j.find("filters"); f != j.end() && !f->is_null()) {
        if (!f->is_array()) throw err::InvalidArgument("filters must be an array");
        for (const auto& e : *f) {
            if (!e.is_object()) throw err::InvalidArgument("each filter must be an object");
            auto field = ParseFilterField(ReqString(e, "field"));
            auto op = ParseFilterOp(ReqString(e, "op"));
            if (!field) throw err::InvalidArgument("unknown filter field");
            if (!op) throw err::InvalidArgument("unknown filter op (EQ NE LT LE GT GE)");
            q.filters.push_back({*field, *op, ReqString(e, "value")});
        }
    }
    if (auto o = j.find("order"); o != j.end() && !o->is_null()) {
        if (!o->is_array()) throw err::InvalidArgument("order must be an array");
        for (const auto& e : *o) {
            if (!e.is_object()) throw err::InvalidArgument("each order must be an object");
            auto field = ParseOrderField(ReqString(e, "field"));
            if (!field) throw err::InvalidArgument("unknown order field (created, name)");
            q.order.push_back({*field, OptBool(e, "descending", false)});
        }
    }
    return q;
}

// [SECTION] Writing responses

json RoomJson(const Room& r) {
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

// [SECTION] Routes

class Routes : public std::enable_shared_from_this<Routes> {
public:
    explicit Routes(const ApiContext& ctx) : ctx_(ctx) {}

    // Wraps a handler: counts, catches ServiceError, writes JSON; 204 when it returns null.
    httplib::Server::Handler Wrap(Handler h) const {
        return [self = shared_from_this(), h](const httplib::Request& req, httplib::Response& res) {
            const ApiContext& ctx_ = self->ctx_;
            ctx_.metrics->httpRequests.fetch_add(1, std::memory_order_relaxed);
            try {
                json out = h(req, res);
                if (out.is_null()) {
                    res.status = 204;
                } else {
                    res.status = 200;
                    res.set_content(out.dump(), "application/json");
                }
            } catch (const ServiceError& e) {
                SendError(res, e, ctx_.metrics);
            } catch (const std::exception& e) {
                slog::Error(std::string("http: unexpected failure: ") + e.what());
                SendError(res, err::Internal(), ctx_.metrics);
            }
        };
    }

    // The signed-in caller's player id, after its rate limit.
    std::string Caller(const httplib::Request& req) const {
        const std::string header = req.get_header_value("Authorization");
        static const std::string kBearer = "Bearer ";
        if (header.size() <= kBearer.size() || header.compare(0, kBearer.size(), kBearer) != 0)
            throw err::Unauthorized();
        std::string player = ctx_.auth->Verify(header.substr(kBearer.size()));
        if (!ctx_.limiter->Allow("p:" + player)) throw err::RateLimited();
        return player;
    }

    void Install(httplib::Server& s) const {
        auto self = shared_from_this();
        s.Get("/healthz", Wrap([self](const auto&, auto&) -> json {
                  return {{"status", "ok"},
                          {"instance", self->ctx_.instanceId},
                          {"store", self->ctx_.backendName}};
              }));
        s.Get("/metrics", [self](const httplib::Request&, httplib::Response& res) {
            res.set_content(RenderPrometheus(*self->ctx_.metrics, self->ctx_.gauges()),
                            "text/plain; version=0.0.4");
        });

        s.Post("/v1/auth/anonymous", Wrap([self](const auto& req, auto&) -> json {
                   if (!self->ctx_.limiter->Allow("a:" + req.remote_addr)) throw err::RateLimited();
                   json b = Body(req);
                   return SessionJson(self->ctx_.auth->SignInAnonymous(
                       OptString(b, "deviceId"), OptString(b, "deviceSecret")));
               }));
        s.Post("/v1/auth/renew", Wrap([self](const auto& req, auto&) -> json {
                   self->Caller(req);
                   const std::string header = req.get_header_value("Authorization");
                   return SessionJson(self->ctx_.auth->Renew(header.substr(7)));
               }));

        s.Post("/v1/lobbies", Wrap([self](const auto& req, auto&) -> json {
                   const std::string me = self->Caller(req);
                   json b = Body(req);
                   std::map<std::string, DataValue> data;
                   for (auto& c : ReadData(b))
                       if (c.value) data[c.key] = *c.value;
                   return RoomJson(self->ctx_.lobby->Create(me, ReqString(b, "name"),
                                                            ReqInt(b, "maxPlayers", 1, 1'000'000),
                                                            OptBool(b, "isPrivate", false), data));
               }));
        s.Post("/v1/lobbies/query", Wrap([self](const auto& req, auto&) -> json {
                   const std::string me = self->Caller(req);
                   QueryResult r = self->ctx_.lobby->Query(me, ReadQuery(Body(req)));
                   json rooms = json::array();
                   for (const auto& room : r.rooms) rooms.push_back(RoomJson(room));
                   json out = {{"results", rooms}};
                   out["continuationToken"] =
                       r.continuationToken.empty() ? json(nullptr) : json(r.continuationToken);
                   return out;
               }));
        s.Get("/v1/lobbies/joined", Wrap([self](const auto& req, auto&) -> json {
                  return {{"lobbyIds", self->ctx_.lobby->JoinedRooms(self->Caller(req))}};
              }));
        const std::string room = "/v1/lobbies/([A-Za-z0-9_-]{1,64})";
        s.Get(room, Wrap([self](const auto& req, auto&) -> json {
                  return RoomJson(self->ctx_.lobby->Get(self->Caller(req), req.matches[1]));
              }));
        s.Post(room + "/data", Wrap([self](const auto& req, auto&) -> json {
                   const std::string me = self->Caller(req);
                   return RoomJson(
                       self->ctx_.lobby->UpdateData(me, req.matches[1], ReadData(Body(req))));
               }));
        s.Post(room + "/join", Wrap([self](const auto& req, auto&) -> json {
                   return RoomJson(self->ctx_.lobby->Join(self->Caller(req), req.matches[1]));
               }));
        s.Post(room + "/heartbeat", Wrap([self](const auto& req, auto&) -> json {
                   self->ctx_.lobby->Heartbeat(self->Caller(req), req.matches[1]);
                   return nullptr;
               }));
        s.Delete(room, Wrap([self](const auto& req, auto&) -> json {
                     self->ctx_.lobby->Delete(self->Caller(req), req.matches[1]);
                     return nullptr;
                 }));
        s.Delete(
            room + "/players/([A-Za-z0-9_-]{1,64})", Wrap([self](const auto& req, auto&) -> json {
                self->ctx_.lobby->RemovePlayer(self->Caller(req), req.matches[1], req.matches[2]);
                return nullptr;
            }));

        s.Post("/v1/relay/allocations", Wrap([self](const auto& req, auto&) -> json {
                   const std::string me = self->Caller(req);
                   json b = Body(req);
                   return AllocationJson(self->ctx_.relay->Create(
                       me, ReqInt(b, "maxConnections", 1, 1'000'000), OptString(b, "region")));
               }));
        s.Post("/v1/relay/allocations/([0-9a-f]{32})/joincode",
               Wrap([self](const auto& req, auto&) -> json {
                   return {{"joinCode",
                            self->ctx_.relay->JoinCodeFor(self->Caller(req), req.matches[1])}};
               }));
        s.Post("/v1/relay/join", Wrap([self](const auto& req, auto&) -> json {
                   const std::string me = self->Caller(req);
                   JoinAllocation j = self->ctx_.relay->Join(me, ReqString(Body(req), "joinCode"));
                   json out = AllocationJson(j.client);
                   out["hostConnectionData"] = Base64(j.hostConnectionData);
                   return out;
               }));

        s.set_error_handler([self](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty()) return;  // a handler already wrote its error
            if (res.status == 413)
                SendError(res, err::PayloadTooLarge(), self->ctx_.metrics);
            else if (res.status == 404)
                SendError(res, err::RouteNotFound(), self->ctx_.metrics);
            else if (res.status == 400)
                SendError(res, err::InvalidArgument("malformed request"), self->ctx_.metrics);
        });
    }

private:
    ApiContext ctx_;
};

}  // namespace

void InstallRoutes(httplib::Server& server, const ApiContext& ctx) {
    // Every handler holds the routes (and the context) it needs; the server owns them.
    std::make_shared<Routes>(ctx)->Install(server);
}

}  // namespace boleia::services

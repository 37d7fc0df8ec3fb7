// Reads and writes the services API's JSON bodies for the client.
#include "platform/services/wire_records.h"

#include "services/codec.h"

namespace boleia::services::client::wire {
namespace {

using nlohmann::json;

// Turns parsed JSON answers into records and request options into JSON bodies. The small getters
// look a field up through Field, check its type and hand a mismatch to Bad, which throws; the Read
// functions are built on them, the larger ones calling the smaller. The Write functions go the
// other way through the text helpers. No state is kept between calls, and a reader that throws
// returns no half-filled record.
[[noreturn]] void Bad(const std::string& what) {
    // Since this never comes back, callers use the value right after their check without an else
    // branch.
    throw ServicesException("invalid_response", 200, "answer without a valid " + what);
}

// The const operator[] of nlohmann::json must not be asked for an absent key, so presence is
// settled first. The reference points into j, which has to outlive it.
const json& Field(const json& j, const char* name) {
    if (!j.is_object() || !j.contains(name)) Bad(name);
    return j[name];
}
std::string Str(const json& j, const char* name) {
    const json& v = Field(j, name);
    if (!v.is_string()) Bad(name);
    return v.get<std::string>();
}
int64_t Int(const json& j, const char* name) {
    const json& v = Field(j, name);
    // A whole number written as 4 passes; 4.0 is held as a float and is refused.
    if (!v.is_number_integer()) Bad(name);
    return v.get<int64_t>();
}
bool Bool(const json& j, const char* name) {
    const json& v = Field(j, name);
    if (!v.is_boolean()) Bad(name);
    return v.get<bool>();
}
Bytes B64(const json& j, const char* name) {
    auto bytes = FromBase64(Str(j, name));
    // Text that does not decode is reported under the field's name, just like a missing field.
    if (!bytes) Bad(name);
    return *bytes;
}

const char* VisibilityText(Visibility v) {
    return v == Visibility::Member ? "member" : "public";
}
const char* FieldText(QueryField f) {
    switch (f) {
        case QueryField::AvailableSlots:
            return "availableSlots";
        case QueryField::MaxPlayers:
            return "maxPlayers";
        case QueryField::Created:
            return "created";
        case QueryField::Name:
            return "name";
    }
    // Reached just for a value outside the four cases; a new enumerator needs its own case or it
    // goes out as "created".
    return "created";
}
const char* OpText(QueryOp op) {
    switch (op) {
        case QueryOp::EQ:
            return "EQ";
        case QueryOp::NE:
            return "NE";
        case QueryOp::LT:
            return "LT";
        case QueryOp::LE:
            return "LE";
        case QueryOp::GT:
            return "GT";
        case QueryOp::GE:
            return "GE";
    }
    return "EQ";
}
json DataValueJson(const DataValue& v) {
    // Each inner pair starts with a string, which makes nlohmann::json build an object and not an
    // array of arrays.
    return {{"value", v.value}, {"visibility", VisibilityText(v.visibility)}};
}

// Fills what both kinds of allocation share; ReadJoinAllocation passes its own record and then
// adds one field. Endpoints are appended, so the record must arrive with an empty list.
void ReadAllocationInto(const json& j, Allocation& a) {
    a.allocationId = B64(j, "allocationId");
    a.allocationIdHex = Str(j, "allocationIdHex");
    a.region = Str(j, "region");
    a.maxConnections = int(Int(j, "maxConnections"));
    a.key = B64(j, "key");
    a.connectionData = B64(j, "connectionData");
    a.relayInstance = Str(j, "relayInstance");
    const json& endpoints = Field(j, "endpoints");
    if (!endpoints.is_array()) Bad("endpoints");
    for (const json& e : endpoints)
        a.endpoints.push_back(RelayEndpoint{Str(e, "connectionType"), Str(e, "host"),
                                            int(Int(e, "port")), Bool(e, "secure")});
}

}  // namespace

// The token comes back apart from the record, through a pointer that must not be null. It is
// written before the last check, so a throw there can leave it changed.
SignInResult ReadSignIn(const json& j, std::string* token) {
    SignInResult r;
    r.playerId = Str(j, "playerId");
    r.expiresMs = Int(j, "expiresMs");
    *token = Str(j, "token");
    // Str accepts an empty string, so a sign-in answer with "playerId": "" has to be turned down
    // here.
    if (r.playerId.empty() || token->empty()) Bad("playerId or token");
    return r;
}

Room ReadRoom(const json& j) {
    Room r;
    r.id = Str(j, "id");
    r.name = Str(j, "name");
    r.maxPlayers = int(Int(j, "maxPlayers"));
    r.availableSlots = int(Int(j, "availableSlots"));
    r.isPrivate = Bool(j, "isPrivate");
    r.hostId = Str(j, "hostId");
    const json& members = Field(j, "members");
    if (!members.is_array()) Bad("members");
    for (const json& m : members) r.members.push_back({Str(m, "playerId"), Int(m, "joinedMs")});
    const json& data = Field(j, "data");
    if (!data.is_object()) Bad("data");
    for (auto it = data.begin(); it != data.end(); ++it) {
        // An entry without a visibility counts as public, and so does one with a text other than
        // "member": {"value": "x"} becomes a public "x".
        std::string visibility = it.value().value("visibility", "public");
        r.data[it.key()] =
            DataValue{Str(it.value(), "value"),
                      visibility == "member" ? Visibility::Member : Visibility::Public};
    }
    r.createdMs = Int(j, "createdMs");
    r.lastHeartbeatMs = Int(j, "lastHeartbeatMs");
    return r;
}

RoomQueryResult ReadQueryResult(const json& j) {
    RoomQueryResult r;
    const json& results = Field(j, "results");
    if (!results.is_array()) Bad("results");
    // One invalid room makes the whole page throw; no shortened list is returned.
    for (const json& room : results) r.results.push_back(ReadRoom(room));
    // The token is optional: when it is absent or null the field stays empty, which WriteQuery
    // sends back as null.
    if (j.contains("continuationToken") && j["continuationToken"].is_string())
        r.continuationToken = j["continuationToken"].get<std::string>();
    return r;
}

std::vector<std::string> ReadJoinedRooms(const json& j) {
    const json& ids = Field(j, "lobbyIds");
    if (!ids.is_array()) Bad("lobbyIds");
    std::vector<std::string> out;
    for (const json& id : ids) {
        if (!id.is_string()) Bad("lobbyIds");
        out.push_back(id.get<std::string>());
    }
    return out;
}

Allocation ReadAllocation(const json& j) {
    Allocation a;
    ReadAllocationInto(j, a);
    return a;
}

JoinAllocation ReadJoinAllocation(const json& j) {
    JoinAllocation a;
    ReadAllocationInto(j, a);
    a.hostConnectionData = B64(j, "hostConnectionData");
    return a;
}

std::string ReadJoinCode(const json& j) {
    return Str(j, "joinCode");
}

json WriteCreateRoom(const CreateRoomOptions& options) {
    // Starting from an explicit object makes a room without data send {}; a default json value
    // would go out as null.
    json data = json::object();
    for (const auto& [key, value] : options.data) data[key] = DataValueJson(value);
    return {{"name", options.name},
            {"maxPlayers", options.maxPlayers},
            {"isPrivate", options.isPrivate},
            {"data", data}};
}

json WriteDataUpdate(const RoomDataUpdate& update) {
    json data = json::object();
    // A key whose optional is empty goes out as null, while a key left out of the update is not
    // mentioned at all.
    for (const auto& [key, value] : update)
        data[key] = value ? DataValueJson(*value) : json(nullptr);
    return {{"data", data}};
}

json WriteQuery(const RoomQuery& query) {
    // As an explicit array, an empty filter list is sent as [] and not as null; the order list
    // below works the same way.
    json filters = json::array();
    for (const auto& f : query.filters)
        filters.push_back(
            {{"field", FieldText(f.field)}, {"op", OpText(f.op)}, {"value", f.value}});
    json order = json::array();
    for (const auto& o : query.order)
        order.push_back({{"field", FieldText(o.field)}, {"descending", o.descending}});
    json body = {{"filters", filters}, {"order", order}, {"count", query.count}};
    body["continuationToken"] =
        query.continuationToken.empty() ? json(nullptr) : json(query.continuationToken);
    return body;
}

}  // namespace boleia::services::client::wire

// JSON form of the stored records (the Redis backend keeps them as these texts).
#include "services/records.h"

#include <nlohmann/json.hpp>

namespace boleia::services {

// Turns the stored records into JSON and back, and answers membership and binding questions by
// scanning their lists. The to_json and from_json overloads are found by nlohmann::json through
// argument-dependent lookup, so they must stay in the namespace of their types. Each pair has to
// agree on its short key names. Readers fetch required keys with at(), which throws when one is
// missing and leaves the record partly filled; optional keys are left out when empty and read back
// as empty.
bool Room::IsMember(const std::string& playerId) const {
    for (const auto& m : members)
        if (m.playerId == playerId) return true;
    return false;
}

bool Room::WasRemoved(const std::string& playerId) const {
    for (const auto& p : removed)
        if (p == playerId) return true;
    return false;
}

// Counts only slots whose peer has bound; those still waiting are in clients but not in the
// result.
int Allocation::BoundClients() const {
    int n = 0;
    for (const auto& c : clients) n += c.bound ? 1 : 0;
    return n;
}

void to_json(nlohmann::json& j, const Room& r) {
    // Started as an explicit array, and data below as an object, so that an empty room writes []
    // and {} rather than null.
    nlohmann::json members = nlohmann::json::array();
    for (const auto& m : r.members) members.push_back({{"p", m.playerId}, {"t", m.joinedMs}});
    nlohmann::json data = nlohmann::json::object();
    // Visibility is stored as one boolean: a member-only value "x" becomes {"v":"x","m":true}.
    for (const auto& [k, v] : r.data)
        data[k] = {{"v", v.value}, {"m", v.visibility == Visibility::Member}};
    j = {{"id", r.id},          {"name", r.name},         {"max", r.maxPlayers},
         {"priv", r.isPrivate}, {"host", r.hostId},       {"members", members},
         {"data", data},        {"created", r.createdMs}, {"hb", r.lastHeartbeatMs}};
    // Written only when somebody was removed; the reader takes a missing key as an empty list.
    if (!r.removed.empty()) j["removed"] = r.removed;
}

void from_json(const nlohmann::json& j, Room& r) {
    r.id = j.at("id").get<std::string>();
    r.name = j.at("name").get<std::string>();
    r.maxPlayers = j.at("max").get<int>();
    r.isPrivate = j.at("priv").get<bool>();
    r.hostId = j.at("host").get<std::string>();
    // The target may already hold a room, and push_back would add to its old members. The data and
    // removed lists are cleared for the same reason.
    r.members.clear();
    for (const auto& m : j.at("members"))
        r.members.push_back({m.at("p").get<std::string>(), m.at("t").get<int64_t>()});
    r.data.clear();
    for (const auto& [k, v] : j.at("data").items())
        r.data[k] = {v.at("v").get<std::string>(),
                     v.at("m").get<bool>() ? Visibility::Member : Visibility::Public};
    r.createdMs = j.at("created").get<int64_t>();
    r.lastHeartbeatMs = j.at("hb").get<int64_t>();
    r.removed.clear();
    if (auto it = j.find("removed"); it != j.end()) r.removed = it->get<std::vector<std::string>>();
}

void to_json(nlohmann::json& j, const Device& d) {
    j = {{"device", d.deviceId},
         {"player", d.playerId},
         {"hash", d.secretHash},
         {"created", d.createdMs}};
}
void from_json(const nlohmann::json& j, Device& d) {
    d.deviceId = j.at("device").get<std::string>();
    d.playerId = j.at("player").get<std::string>();
    d.secretHash = j.at("hash").get<std::string>();
    d.createdMs = j.at("created").get<int64_t>();
}

void to_json(nlohmann::json& j, const SigningKey& k) {
    j = {{"kid", k.kid}, {"pub", k.publicKey}};
}
void from_json(const nlohmann::json& j, SigningKey& k) {
    k.kid = j.at("kid").get<std::string>();
    k.publicKey = j.at("pub").get<std::string>();
}

// The two byte fields go out as hex because JSON strings must be valid UTF-8, which raw key bytes
// seldom are; a 64-byte key takes 128 digits.
void to_json(nlohmann::json& j, const Allocation& a) {
    nlohmann::json clients = nlohmann::json::array();
    for (const auto& c : a.clients) {
        clients.push_back({{"id", c.id}, {"t", c.createdMs}, {"b", c.bound}});
        // Added to the slot just pushed, and left out when nobody is named.
        if (!c.playerId.empty()) clients.back()["p"] = c.playerId;
    }
    j = {{"id", a.id},
         {"kind", a.kind == AllocationKind::Host ? "host" : "client"},
         {"owner", a.ownerId},
         {"hostAlloc", a.hostAllocationId},
         {"key", Hex(a.key)},
         {"conn", Hex(a.connectionData)},
         {"region", a.region},
         {"max", a.maxConnections},
         {"instance", a.relayInstance},
         {"relayHost", a.relayHost},
         {"port", a.relayPort},
         {"securePort", a.relaySecurePort},
         {"joinCode", a.joinCode},
         {"clients", clients},
         {"created", a.createdMs}};
}
void from_json(const nlohmann::json& j, Allocation& a) {
    a.id = j.at("id").get<std::string>();
    // Any text but "host" reads as a client allocation.
    a.kind =
        j.at("kind").get<std::string>() == "host" ? AllocationKind::Host : AllocationKind::Client;
    a.ownerId = j.at("owner").get<std::string>();
    a.hostAllocationId = j.at("hostAlloc").get<std::string>();
    // Text that FromHex turns down becomes empty bytes, whereas a missing key throws.
    a.key = FromHex(j.at("key").get<std::string>()).value_or(Bytes{});
    a.connectionData = FromHex(j.at("conn").get<std::string>()).value_or(Bytes{});
    a.region = j.at("region").get<std::string>();
    a.maxConnections = j.at("max").get<int>();
    a.relayInstance = j.at("instance").get<std::string>();
    a.relayHost = j.at("relayHost").get<std::string>();
    a.relayPort = j.at("port").get<int>();
    a.relaySecurePort = j.at("securePort").get<int>();
    a.joinCode = j.at("joinCode").get<std::string>();
    a.clients.clear();
    // The values follow the order of the ClientSlot constructor, and value() supplies "" for a
    // slot stored without a player.
    for (const auto& c : j.at("clients"))
        a.clients.push_back({c.at("id").get<std::string>(), c.at("t").get<int64_t>(),
                             c.at("b").get<bool>(), c.value("p", std::string())});
    a.createdMs = j.at("created").get<int64_t>();
}

void to_json(nlohmann::json& j, const JoinCode& c) {
    j = {{"code", c.code}, {"alloc", c.allocationId}};
}
// Both keys are required here, as they are for devices and signing keys.
void from_json(const nlohmann::json& j, JoinCode& c) {
    c.code = j.at("code").get<std::string>();
    c.allocationId = j.at("alloc").get<std::string>();
}

}  // namespace boleia::services

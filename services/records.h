// The records the services keep: rooms, devices, signing keys, relay allocations and
// join codes. Stored as structs in memory and as JSON in Redis.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "services/codec.h"

namespace boleia::services {

enum class Visibility { Public, Member };

struct DataValue {
    std::string value;
    Visibility visibility = Visibility::Public;
    bool operator==(const DataValue&) const = default;
};

struct Member {
    std::string playerId;
    int64_t joinedMs = 0;
    bool operator==(const Member&) const = default;
};

struct Room {
    std::string id;
    std::string name;
    int maxPlayers = 0;
    bool isPrivate = false;
    std::string hostId;  // empty once the host has left the room
    std::vector<Member> members;
    std::map<std::string, DataValue> data;
    int64_t createdMs = 0;
    int64_t lastHeartbeatMs = 0;
    std::vector<std::string> removed;  // players the host removed: they may not come back

    int AvailableSlots() const { return maxPlayers - static_cast<int>(members.size()); }
    bool IsMember(const std::string& playerId) const;
    bool WasRemoved(const std::string& playerId) const;
    bool operator==(const Room&) const = default;
};

// A device identity that comes back to the same player id on every sign-in.
struct Device {
    std::string deviceId;
    std::string playerId;
    std::string secretHash;  // hex of a keyed hash of the device secret, never the secret
    int64_t createdMs = 0;
};

// The public half of one instance's token signing key; instances sharing a store verify
// each other's tokens with it.
struct SigningKey {
    std::string kid;
    std::string publicKey;  // hex, Ed25519
};

enum class AllocationKind { Host, Client };

// A client allocation handed out for a host allocation; bound once its peer is on the relay.
struct ClientSlot {
    ClientSlot() = default;
    ClientSlot(std::string id_, int64_t createdMs_, bool bound_, std::string playerId_ = "")
        : id(std::move(id_)),
          createdMs(createdMs_),
          bound(bound_),
          playerId(std::move(playerId_)) {}

    std::string id;
    int64_t createdMs = 0;
    bool bound = false;
    std::string playerId;  // who joined; "" in slots the relay adds for a bind it saw
};

struct Allocation {
    std::string id;  // hex of the 16-byte allocation id
    AllocationKind kind = AllocationKind::Host;
    std::string ownerId;           // player who asked for it
    std::string hostAllocationId;  // client allocations: the host's allocation
    Bytes key;                     // 64 bytes: HMAC key of binds, authenticates the key exchange
    Bytes connectionData;          // 16 bytes naming this peer to the relay
    std::string region = "default";
    int maxConnections = 0;           // host allocations: clients allowed besides the host
    std::string relayInstance;        // instance whose relay carries the allocation
    std::string relayHost;            // public address of that relay
    int relayPort = 0;                // plain ("udp") endpoint
    int relaySecurePort = 0;          // encrypted ("dtls") endpoint
    std::string joinCode;             // host allocations, once asked for
    std::vector<ClientSlot> clients;  // host allocations: client allocations handed out
    int64_t createdMs = 0;

    int BoundClients() const;
};

struct JoinCode {
    std::string code;
    std::string allocationId;
};

void to_json(nlohmann::json& j, const Room& r);
void from_json(const nlohmann::json& j, Room& r);
void to_json(nlohmann::json& j, const Device& d);
void from_json(const nlohmann::json& j, Device& d);
void to_json(nlohmann::json& j, const SigningKey& k);
void from_json(const nlohmann::json& j, SigningKey& k);
void to_json(nlohmann::json& j, const Allocation& a);
void from_json(const nlohmann::json& j, Allocation& a);
void to_json(nlohmann::json& j, const JoinCode& c);
void from_json(const nlohmann::json& j, JoinCode& c);

}  // namespace boleia::services

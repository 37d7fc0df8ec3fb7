// Online services client: anonymous sign-in, lobby rooms and relay allocations over the
// services' HTTP API, and the embedded services instance used when none is configured.
//
// Every call returns a Task that completes on the main thread. The HTTP request itself runs
// on the client's worker thread, one request at a time in the order the calls were made.
// A failed call fails its task with ServicesException: `code` is the code the services
// send ("lobby_full", "invalid_token", ...), or one of the client's own:
//   "network"           the services could not be reached or the connection broke
//   "invalid_response"  the answer was not what the API promises
//   "not_initialized"   Initialize was not called (or was given a bad address)
//   "not_signed_in"     a call that needs a player before SignInAnonymously succeeded
//   "cancelled"         the client went away before the request was sent
// Nothing is retried. Tokens are renewed before a call when they have less than a minute left.
//
// Main thread only; destroy a client before the world whose dispatcher it posts to.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/task.h"

namespace boleia {
class Store;
class World;
}  // namespace boleia

namespace boleia::services {

// [SECTION] Errors

class ServicesException : public std::runtime_error {
public:
    ServicesException(std::string code, int httpStatus, std::string message);
    const std::string& code() const { return code_; }
    int httpStatus() const { return httpStatus_; }  // 0 when no answer came
    const std::string& message() const { return message_; }

private:
    std::string code_;
    int httpStatus_;
    std::string message_;
};

// The records live in their own namespace: the services server's own records (in
// boleia::services, linked into the same program) use the same names.
namespace client {

// [SECTION] Sign-in

struct SignInResult {
    std::string playerId;
    int64_t expiresMs = 0;  // token expiry, ms since the Unix epoch
};

// [SECTION] Lobby records

enum class Visibility { Public = 0, Member = 1 };  // member values reach members only

struct DataValue {
    std::string value;
    Visibility visibility = Visibility::Public;
};
using RoomData = std::map<std::string, DataValue>;
// For updates: a key with no value removes it; keys left out stay as they are.
using RoomDataUpdate = std::map<std::string, std::optional<DataValue>>;

struct RoomMember {
    std::string playerId;
    int64_t joinedMs = 0;
};

struct Room {
    std::string id;
    std::string name;
    int maxPlayers = 0;
    int availableSlots = 0;
    bool isPrivate = false;
    std::string hostId;  // "" once the host has left
    std::vector<RoomMember> members;
    RoomData data;  // only what the caller may see
    int64_t createdMs = 0;
    int64_t lastHeartbeatMs = 0;
};

struct CreateRoomOptions {
    std::string name;    // 1-64 bytes
    int maxPlayers = 8;  // 1-100
    bool isPrivate = false;
    RoomData data;
};

enum class QueryField { AvailableSlots = 0, MaxPlayers = 1, Created = 2, Name = 3 };
enum class QueryOp { EQ = 0, NE = 1, LT = 2, LE = 3, GT = 4, GE = 5 };

struct QueryFilter {
    QueryField field = QueryField::AvailableSlots;
    QueryOp op = QueryOp::GT;
    std::string value;  // decimal text for the integer fields
};
struct QueryOrder {
    QueryField field = QueryField::Created;  // Created or Name
    bool descending = false;
};
struct RoomQuery {
    std::vector<QueryFilter> filters;  // all must hold; up to 16
    std::vector<QueryOrder> order;     // empty = newest first; up to 4
    int count = 10;                    // 1-100
    std::string continuationToken;     // "" = first page
};
struct RoomQueryResult {
    std::vector<Room> results;
    std::string continuationToken;  // "" on the last page
};

// [SECTION] Relay records

using Bytes = std::vector<uint8_t>;

struct RelayEndpoint {
    std::string connectionType;  // "udp" or "dtls"
    std::string host;
    int port = 0;
    bool secure = false;
};

struct Allocation {
    Bytes allocationId;  // 16 bytes
    std::string allocationIdHex;
    std::string region;
    int maxConnections = 0;  // clients besides the host
    Bytes key;               // 64 bytes: signs binds; keep it out of logs
    Bytes connectionData;    // 16 bytes
    std::string relayInstance;
    std::vector<RelayEndpoint> endpoints;
    // The endpoint of that connection type, or null.
    const RelayEndpoint* FindEndpoint(const std::string& connectionType) const;
};

// A client's own allocation after joining by code.
struct JoinAllocation : Allocation {
    Bytes hostConnectionData;
};

}  // namespace client

// [SECTION] Client

class ServicesClient {
public:
    // `store` keeps the device identity; null = the current world's store at sign-in.
    explicit ServicesClient(boleia::Store* store = nullptr);
    ~ServicesClient();
    ServicesClient(const ServicesClient&) = delete;
    ServicesClient& operator=(const ServicesClient&) = delete;

    // "http://host:port" or "host:port". Completes at once; calling it again with the same
    // address keeps the sign-in, another address forgets it. Bad address: "invalid_argument".
    Task<void> Initialize(std::string baseUrl);
    bool IsInitialized() const;
    const std::string& BaseUrl() const;

    // Signs in with the device identity kept in the store under "SERVICES_DEVICE_ID" and
    // "SERVICES_DEVICE_SECRET" (made and saved on first use), so the same player comes back
    // on the next run.
    Task<client::SignInResult> SignInAnonymously();
    Task<client::SignInResult> RenewToken();
    bool IsSignedIn() const;
    const std::string& PlayerId() const;  // "" until signed in

    Task<client::Room> CreateRoom(client::CreateRoomOptions options);
    Task<client::Room> GetRoom(std::string roomId);
    Task<client::Room> UpdateRoomData(std::string roomId,
                                      client::RoomDataUpdate update);  // host only
    Task<client::RoomQueryResult> QueryRooms(client::RoomQuery query);
    Task<client::Room> JoinRoomById(std::string roomId);
    Task<void> SendHeartbeat(std::string roomId);  // host only
    Task<void> DeleteRoom(std::string roomId);     // host only
    Task<void> RemovePlayer(std::string roomId, std::string playerId);
    Task<std::vector<std::string>> GetJoinedRooms();  // oldest membership first

    Task<client::Allocation> CreateAllocation(int maxConnections, std::string region = "default");
    Task<std::string> GetJoinCode(std::string allocationIdHex);  // owner only
    Task<client::JoinAllocation> JoinAllocationByCode(std::string joinCode);

    struct State;

private:
    std::shared_ptr<State> state_;
};

// [SECTION] Where the services are

// The address to use: the "servicesAddress" setting (or "services") when set, else the
// address of one process-wide embedded instance on free loopback ports, started on first
// use. "" when the embedded instance could not start; *error then says why.
std::string EnsureServices(World& world, std::string* error = nullptr);
void StopEmbeddedServices();  // the embedded instance, if running; the next Ensure restarts it
bool EmbeddedServicesRunning();

}  // namespace boleia::services

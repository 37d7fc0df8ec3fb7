// Lobby: rooms that players list, join and keep alive. Member-only data values never
// leave the service for a player who is not a member of the room.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "services/clock.h"
#include "services/owner_book.h"
#include "services/store.h"

namespace boleia::services {

struct LobbyLimits {
    size_t maxNameLength = 64;
    int maxPlayersLimit = 100;
    size_t maxDataKeys = 32;
    size_t maxKeyLength = 64;
    size_t maxValueLength = 2048;
    int64_t unlistedAfterMs = 30'000;    // no heartbeat this long: left out of queries
    int64_t deletedAfterMs = 3'600'000;  // no heartbeat this long: deleted

    // Caps on what players may hold; 0 = no cap. A services instance sets them all
    // (ServerOptions); the lobby on its own (benchmarks, tests) leaves them off.
    int maxRoomsPerPlayer = 0;  // live rooms one player hosts (counted per instance)
    size_t maxRooms = 0;        // rooms in the store, all players
    size_t maxDataBytes = 0;    // keys and values of one room's data, added up
    size_t maxQueryBytes = 0;   // one query's answer: the rooms' names and data, added up
};

inline constexpr int kMaxQueryCount = 100;  // rooms per query page

enum class FilterField { AvailableSlots, MaxPlayers, Name, Created };
enum class FilterOp { EQ, NE, LT, LE, GT, GE };

struct QueryFilter {
    FilterField field = FilterField::AvailableSlots;
    FilterOp op = FilterOp::GT;
    std::string value;  // text; numeric fields read it as an integer
};
struct QueryOrder {
    OrderField field = OrderField::Created;
    bool descending = false;
};
struct QueryOptions {
    std::vector<QueryFilter> filters;
    std::vector<QueryOrder> order;  // empty: newest first
    int count = 10;                 // 1 to kMaxQueryCount
    std::string continuationToken;  // from the previous page of the same query
};
struct QueryResult {
    std::vector<Room> rooms;        // as the asking player may see them
    std::string continuationToken;  // empty on the last page
};

// A change of one data key; no value removes the key.
struct DataChange {
    std::string key;
    std::optional<DataValue> value;
};

class LobbyService {
public:
    LobbyService(Store& store, const Clock& clock, LobbyLimits limits = {});

    // Every call throws ServiceError on refusal. playerId is the signed-in caller.
    Room Create(const std::string& playerId, const std::string& name, int maxPlayers,
                bool isPrivate, const std::map<std::string, DataValue>& data);
    Room Get(const std::string& playerId, const std::string& roomId);
    Room UpdateData(const std::string& playerId, const std::string& roomId,
                    const std::vector<DataChange>& changes);
    QueryResult Query(const std::string& playerId, const QueryOptions& options);
    Room Join(const std::string& playerId, const std::string& roomId);
    void Heartbeat(const std::string& playerId, const std::string& roomId);
    void Delete(const std::string& playerId, const std::string& roomId);
    void RemovePlayer(const std::string& playerId, const std::string& roomId,
                      const std::string& targetPlayerId);
    std::vector<std::string> JoinedRooms(const std::string& playerId);

    // Deletes the rooms past their hour without heartbeat; returns how many.
    size_t Sweep();

    // The room as playerId may see it (member-only values dropped for non-members).
    static Room ViewFor(const Room& room, const std::string& playerId);
    // About the bytes a room takes in an answer: name, data keys and values, members.
    static size_t AnswerBytes(const Room& room);

    const LobbyLimits& Limits() const { return limits_; }

private:
    bool Expired(const Room& r, int64_t now) const {
        return now - r.lastHeartbeatMs >= limits_.deletedAfterMs;
    }
    void CheckData(const std::string& key, const DataValue& value) const;
    void CheckDataBytes(const std::map<std::string, DataValue>& data) const;
    // Checks the caps on rooms and books a new room id for playerId.
    std::string ReserveRoom(const std::string& playerId);

    Store& store_;
    const Clock& clock_;
    LobbyLimits limits_;
    OwnerBook hosted_;  // rooms made through this instance, by host
};

// Names used on the wire; false/nullopt on an unknown name.
std::optional<FilterField> ParseFilterField(const std::string& s);
std::optional<FilterOp> ParseFilterOp(const std::string& s);
std::optional<OrderField> ParseOrderField(const std::string& s);

}  // namespace boleia::services

// Store: the services' shared state behind one interface, so one instance can keep it
// in memory and many instances can share it through Redis.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/records.h"

namespace boleia::services {

// What an update does with the record it was handed.
enum class Mutation { Keep, Write, Erase };

// A keyed table of records. Every call is atomic against other callers, also across
// instances. A backend failure throws ServiceError store_unavailable.
template <class T>
class Table {
public:
    using Mutator = std::function<Mutation(T&)>;
    virtual ~Table() = default;

    virtual std::optional<T> Get(const std::string& id) = 0;
    virtual bool Insert(const std::string& id, const T& value) = 0;  // false if id is taken
    virtual void Put(const std::string& id, const T& value) = 0;     // insert or replace
    virtual bool Erase(const std::string& id) = 0;                   // false if absent
    // Reads, changes and writes back in one step; false if the record is absent. The
    // mutator may run more than once (optimistic retries) and may throw to abort.
    virtual bool Update(const std::string& id, const Mutator& fn) = 0;
    // Visits every record; the callback must not call back into this table. Cost: the
    // whole table (Redis: one round trip per 500 records).
    virtual void ForEach(const std::function<void(const T&)>& fn) = 0;
    virtual size_t Size() = 0;
    // Starts the record's time to live again, in tables whose records lapse unless their
    // owner renews them (Store::recordTtlMs); false if the record is gone. Elsewhere it
    // only answers whether the record exists.
    virtual bool Touch(const std::string& id) { return Get(id).has_value(); }
};

// The fields a room listing can be sorted by.
enum class OrderField { Created, Name };

// A value of one sort field: createdMs for OrderField::Created, the name for Name.
struct RoomSortValue {
    int64_t created = 0;
    std::string name;
};

// Rooms kept in sort order beside the rooms table, so a listing reads the rooms of its
// page instead of every room, and the expiry sweep reads only the rooms it deletes.
// Both backends keep one (memory: ordered sets; Redis: sorted sets); a store without
// one leaves Store::roomIndex null and the lobby reads the whole table.
class RoomIndex {
public:
    virtual ~RoomIndex() = default;
    // Visits the rooms that are not private in order of `field`, descending if asked;
    // rooms with equal values of `field` come by id ascending either way. With `from`,
    // the walk starts at the first room whose value is `from` or past it in the walk's
    // direction. Stops when fn returns false. fn runs under the table's read lock: it
    // must not call back into the store, and the room it gets lives only for the call.
    // Cost: log(rooms) to find the start, then one step per room visited. `expected` is
    // about how many rooms the caller means to take (0: unknown): a backend that reads
    // rooms in batches (Redis) reads that many first.
    virtual void WalkRooms(OrderField field, bool descending, const RoomSortValue* from,
                           const std::function<bool(const Room&)>& fn, size_t expected = 0) = 0;
    // Ids of rooms, private ones included, last heartbeated at or before cutoffMs; at most
    // `limit` of them, for the expiry sweep. Cost: log(rooms) plus the ids returned
    // (memory: one pass over the table, about a millisecond per 30,000 rooms).
    virtual std::vector<std::string> RoomsHeartbeatedBefore(int64_t cutoffMs, size_t limit) = 0;
    // Visits the rooms playerId is a member of, in no set order; same rules for fn as
    // WalkRooms. Cost: the player's rooms (memory: one pass over the table).
    virtual void RoomsOfPlayer(const std::string& playerId,
                               const std::function<void(const Room&)>& fn) = 0;
};

struct Store {
    std::unique_ptr<Table<Room>> rooms;
    RoomIndex* roomIndex = nullptr;  // owned by `rooms` when its backend keeps one
    std::unique_ptr<Table<Device>> devices;
    std::unique_ptr<Table<SigningKey>> signingKeys;
    std::unique_ptr<Table<Allocation>> allocations;
    std::unique_ptr<Table<JoinCode>> joinCodes;
    std::string backendName;  // "memory" or "redis"
    // Allocations and join codes lapse this long after their relay last renewed them
    // (Table::Touch), so a dead instance's records go by themselves; 0: they live until
    // erased (the memory store, which dies with its instance).
    int64_t recordTtlMs = 0;
};

std::unique_ptr<Store> MakeMemoryStore();

// Connects to Redis at "host:port"; keys start with prefix + ":". Allocations and join
// codes get recordTtlMs as their time to live. Null and *error set when Redis does not
// answer.
std::unique_ptr<Store> MakeRedisStore(const std::string& address, const std::string& prefix,
                                      std::string* error, int64_t recordTtlMs = 30'000);

}  // namespace boleia::services

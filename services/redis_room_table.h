// The rooms table in Redis, with the sorted sets that make its RoomIndex.
#pragma once

#include <memory>
#include <string>

#include "services/redis_pool.h"
#include "services/store.h"

namespace boleia::services {

// Keys under prefix ("boleia:room:"): one JSON string per room, the set of ids, and
//   _asc_created, _desc_created, _asc_name, _desc_name   public rooms by sort value
//     (lexical sorted sets: the value written so it sorts as the value does, complemented
//     in the _desc sets, then the id, so every walk reads ties by id ascending)
//   _heartbeats             every room, scored by its last heartbeat (the sweep)
//   _member:<playerId>      the player's rooms, scored by when it joined
// A change of a room writes the room and its entries in one transaction.
class RedisRoomTable final : public Table<Room>, public RoomIndex {
public:
    RedisRoomTable(std::shared_ptr<RedisPool> pool, std::string prefix);

    std::optional<Room> Get(const std::string& id) override;
    bool Insert(const std::string& id, const Room& value) override;
    void Put(const std::string& id, const Room& value) override;
    bool Erase(const std::string& id) override;
    bool Update(const std::string& id, const Mutator& fn) override;
    void ForEach(const std::function<void(const Room&)>& fn) override;
    size_t Size() override;

    void WalkRooms(OrderField field, bool descending, const RoomSortValue* from,
                   const std::function<bool(const Room&)>& fn, size_t expected) override;
    std::vector<std::string> RoomsHeartbeatedBefore(int64_t cutoffMs, size_t limit) override;
    void RoomsOfPlayer(const std::string& playerId,
                       const std::function<void(const Room&)>& fn) override;

private:
    // Reads the room under WATCH, lets change decide (current is empty for no room), and
    // writes the room with its index entries in one MULTI; retried when another writer
    // came first. True if the room existed.
    bool Transact(const std::string& id,
                  const std::function<Mutation(std::optional<Room>& current)>& change);
    std::vector<RedisCommand> IndexChanges(const Room* before, const Room* after) const;
    // Decodes the rooms of MGET's reply; ids whose room is gone meanwhile are skipped.
    template <class F>
    void ReadRooms(RedisPool::Lease& lease, const std::vector<std::string>& ids, F&& fn);

    std::string Key(const std::string& id) const { return prefix_ + id; }
    std::string MemberKey(const std::string& playerId) const {
        return prefix_ + "_member:" + playerId;
    }

    std::shared_ptr<RedisPool> pool_;
    std::string prefix_;
    std::string ids_;
    std::string byCreated_[2];  // ascending, descending
    std::string byName_[2];
    std::string heartbeats_;
};

}  // namespace boleia::services

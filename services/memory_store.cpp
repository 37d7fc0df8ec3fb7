// In-memory store: one map per table under a reader-writer lock; the rooms table also
// keeps its rooms in sort order for listings.
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "services/lobby_index.h"
#include "services/store.h"

namespace boleia::services {

namespace {

// The index of tables that keep none.
template <class T>
struct NoIndex {
    void Add(const T&) {}
    void Remove(const T&) {}
    static bool Moves(const T&, const T&) { return false; }
};

// Rows live in map nodes, which never move, so an index may point at them; every
// change goes through the index hooks under the write lock.
template <class T, class Index = NoIndex<T>>
class MemoryTable : public Table<T> {
public:
    std::optional<T> Get(const std::string& id) override {
        std::shared_lock lock(mutex_);
        auto it = rows_.find(id);
        if (it == rows_.end()) return std::nullopt;
        return it->second;
    }
    bool Insert(const std::string& id, const T& value) override {
        std::unique_lock lock(mutex_);
        auto [it, inserted] = rows_.emplace(id, value);
        if (inserted) index_.Add(it->second);
        return inserted;
    }
    void Put(const std::string& id, const T& value) override {
        std::unique_lock lock(mutex_);
        auto it = rows_.find(id);
        if (it == rows_.end())
            index_.Add(rows_.emplace(id, value).first->second);
        else
            Replace(it->second, T(value));
    }
    bool Erase(const std::string& id) override {
        std::unique_lock lock(mutex_);
        auto it = rows_.find(id);
        if (it == rows_.end()) return false;
        index_.Remove(it->second);
        rows_.erase(it);
        return true;
    }
    bool Update(const std::string& id, const typename Table<T>::Mutator& fn) override {
        std::unique_lock lock(mutex_);
        auto it = rows_.find(id);
        if (it == rows_.end()) return false;
        T copy = it->second;  // a throwing mutator leaves the record as it was
        switch (fn(copy)) {
            case Mutation::Keep:
                break;
            case Mutation::Write:
                Replace(it->second, std::move(copy));
                break;
            case Mutation::Erase:
                index_.Remove(it->second);
                rows_.erase(it);
                break;
        }
        return true;
    }
    void ForEach(const std::function<void(const T&)>& fn) override {
        std::shared_lock lock(mutex_);
        for (const auto& [id, row] : rows_) fn(row);
    }
    size_t Size() override {
        std::shared_lock lock(mutex_);
        return rows_.size();
    }

protected:
    std::shared_mutex mutex_;
    Index index_;

private:
    void Replace(T& row, T&& next) {
        // The index reads the row's sort fields: take it out while they change.
        if (!Index::Moves(row, next)) {
            row = std::move(next);
            return;
        }
        index_.Remove(row);
        row = std::move(next);
        index_.Add(row);
    }

    std::unordered_map<std::string, T> rows_;
};

class MemoryRoomTable final : public MemoryTable<Room, RoomOrderIndex>, public RoomIndex {
public:
    void WalkRooms(OrderField field, bool descending, const RoomSortValue* from,
                   const std::function<bool(const Room&)>& fn, size_t) override {
        std::shared_lock lock(mutex_);
        index_.Walk(field, descending, from, fn);
    }
    std::vector<std::string> RoomsHeartbeatedBefore(int64_t cutoffMs, size_t limit) override {
        std::vector<std::string> ids;
        ForEach([&](const Room& r) {
            if (r.lastHeartbeatMs <= cutoffMs && ids.size() < limit) ids.push_back(r.id);
        });
        return ids;
    }
    void RoomsOfPlayer(const std::string& playerId,
                       const std::function<void(const Room&)>& fn) override {
        ForEach([&](const Room& r) {
            if (r.IsMember(playerId)) fn(r);
        });
    }
};

}  // namespace

std::unique_ptr<Store> MakeMemoryStore() {
    auto s = std::make_unique<Store>();
    auto rooms = std::make_unique<MemoryRoomTable>();
    s->roomIndex = rooms.get();
    s->rooms = std::move(rooms);
    s->devices = std::make_unique<MemoryTable<Device>>();
    s->signingKeys = std::make_unique<MemoryTable<SigningKey>>();
    s->allocations = std::make_unique<MemoryTable<Allocation>>();
    s->joinCodes = std::make_unique<MemoryTable<JoinCode>>();
    s->backendName = "memory";
    return s;
}

}  // namespace boleia::services

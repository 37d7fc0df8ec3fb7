// Listed rooms kept sorted by creation time and by name, for the memory store's room
// table: a listing walks the rooms of its page instead of reading and sorting them all.
#pragma once

#include <functional>
#include <set>
#include <string_view>
#include <utility>

#include "services/store.h"

namespace boleia::services {

// Points at rooms owned by the table that keeps the index: the table adds a room once
// it is stored, removes it before changing or erasing it (Moves says when a change
// needs that), and guards the index with its own lock. Private rooms are never listed,
// so they are not kept. Memory: two tree nodes (48 bytes each) per public room.
class RoomOrderIndex {
public:
    void Add(const Room& room);
    void Remove(const Room& room);
    // True when `next` sorts elsewhere than `current`: the table removes and re-adds it.
    static bool Moves(const Room& current, const Room& next);
    // As RoomIndex::WalkRooms, without the lock.
    void Walk(OrderField field, bool descending, const RoomSortValue* from,
              const std::function<bool(const Room&)>& fn) const;
    size_t Size() const { return byCreated_.size(); }

private:
    // A place in one order: just before or just after every room with this value.
    template <class V>
    struct Probe {
        V value;
        bool afterAll = false;
    };
    // Orders rooms by (key, id, address); the address keeps rooms that share a key and
    // an id apart, so each entry names one room.
    template <class Key>
    struct ByKey {
        using is_transparent = void;
        using Value = decltype(Key{}(std::declval<const Room&>()));
        bool operator()(const Room* a, const Room* b) const;
        bool operator()(const Room* a, const Probe<Value>& p) const;
        bool operator()(const Probe<Value>& p, const Room* b) const;
    };
    struct CreatedKey {
        int64_t operator()(const Room& r) const { return r.createdMs; }
    };
    struct NameKey {
        std::string_view operator()(const Room& r) const { return r.name; }
    };
    template <class Key>
    using Ordered = std::set<const Room*, ByKey<Key>>;

    template <class Key>
    static void WalkSet(const Ordered<Key>& set, bool descending,
                        const typename ByKey<Key>::Value* from,
                        const std::function<bool(const Room&)>& fn);

    Ordered<CreatedKey> byCreated_;
    Ordered<NameKey> byName_;
};

}  // namespace boleia::services

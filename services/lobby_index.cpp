// Sorted room listing: two ordered sets of room pointers and the walk over them.
#include "services/lobby_index.h"

#include <functional>
#include <iterator>

namespace boleia::services {

template <class Key>
bool RoomOrderIndex::ByKey<Key>::operator()(const Room* a, const Room* b) const {
    const auto ka = Key{}(*a), kb = Key{}(*b);
    if (ka != kb) return ka < kb;
    if (int c = a->id.compare(b->id); c != 0) return c < 0;
    return std::less<const Room*>{}(a, b);
}

template <class Key>
bool RoomOrderIndex::ByKey<Key>::operator()(const Room* a, const Probe<Value>& p) const {
    const auto k = Key{}(*a);
    return k < p.value || (k == p.value && p.afterAll);
}

template <class Key>
bool RoomOrderIndex::ByKey<Key>::operator()(const Probe<Value>& p, const Room* b) const {
    const auto k = Key{}(*b);
    return p.value < k || (p.value == k && !p.afterAll);
}

void RoomOrderIndex::Add(const Room& room) {
    if (room.isPrivate) return;
    // New rooms are the newest: the hint makes their insert constant time.
    byCreated_.insert(byCreated_.end(), &room);
    byName_.insert(&room);
}

void RoomOrderIndex::Remove(const Room& room) {
    // Erasing by key finds exactly this room: the address is part of the key.
    byCreated_.erase(&room);
    byName_.erase(&room);
}

bool RoomOrderIndex::Moves(const Room& current, const Room& next) {
    return current.createdMs != next.createdMs || current.name != next.name ||
           current.id != next.id || current.isPrivate != next.isPrivate;
}

template <class Key>
void RoomOrderIndex::WalkSet(const Ordered<Key>& set, bool descending,
                             const typename ByKey<Key>::Value* from,
                             const std::function<bool(const Room&)>& fn) {
    using Value = typename ByKey<Key>::Value;
    if (!descending) {
        auto it = from ? set.lower_bound(Probe<Value>{*from, false}) : set.begin();
        for (; it != set.end(); ++it)
            if (!fn(**it)) return;
        return;
    }
    // Backwards by runs of equal values, each run forwards: ties stay in id order.
    auto end = from ? set.upper_bound(Probe<Value>{*from, true}) : set.end();
    while (end != set.begin()) {
        auto start = std::prev(end);
        const Value value = Key{}(**start);
        while (start != set.begin() && Key{}(**std::prev(start)) == value) --start;
        for (auto it = start; it != end; ++it)
            if (!fn(**it)) return;
        end = start;
    }
}

void RoomOrderIndex::Walk(OrderField field, bool descending, const RoomSortValue* from,
                          const std::function<bool(const Room&)>& fn) const {
    if (field == OrderField::Created) {
        const int64_t* start = from ? &from->created : nullptr;
        WalkSet<CreatedKey>(byCreated_, descending, start, fn);
    } else {
        std::string_view name = from ? std::string_view(from->name) : std::string_view();
        WalkSet<NameKey>(byName_, descending, from ? &name : nullptr, fn);
    }
}

}  // namespace boleia::services

// Records per owner, pruned against the store.
#include "services/owner_book.h"

#include <algorithm>
#include <iterator>

namespace boleia::services {

// Caps the records of each owner by keeping their ids in lists and asking stillHeld_ which still
// count. Book prunes the owner's list before it compares with the cap, and Forget drops an id
// early. booked_ must stay the sum of all list lengths, as it triggers PruneEveryone. stillHeld_
// runs under mutex_, so it must not call back into the book.
bool OwnerBook::Book(const std::string& owner, const std::string& id, size_t cap) {
    std::lock_guard lock(mutex_);
    if (booked_ > pruneAbove_) PruneEveryone();
    auto& mine = byOwner_[owner];
    const size_t before = mine.size();
    std::erase_if(mine, [&](const std::string& held) { return !stillHeld_(owner, held); });
    booked_ -= before - mine.size();
    if (mine.size() >= cap) {
        // Reached only with a cap of 0; drops the entry that operator[] may just have made.
        if (mine.empty()) byOwner_.erase(owner);
        return false;
    }
    mine.push_back(id);  // booked before the record exists: concurrent books see it
    ++booked_;
    return true;
}

void OwnerBook::Forget(const std::string& owner, const std::string& id) {
    std::lock_guard lock(mutex_);
    auto it = byOwner_.find(owner);
    if (it == byOwner_.end()) return;
    booked_ -= static_cast<size_t>(std::erase(it->second, id));
    if (it->second.empty()) byOwner_.erase(it);
}

// The caller must hold mutex_.
void OwnerBook::PruneEveryone() {
    booked_ = 0;
    for (auto it = byOwner_.begin(); it != byOwner_.end();) {
        std::erase_if(it->second,
                      [&](const std::string& held) { return !stillHeld_(it->first, held); });
        booked_ += it->second.size();
        it = it->second.empty() ? byOwner_.erase(it) : std::next(it);
    }
    // Doubling spaces out full sweeps: 5000 survivors put the next one past 10000.
    pruneAbove_ = std::max<size_t>(4096, booked_ * 2);
}

}  // namespace boleia::services

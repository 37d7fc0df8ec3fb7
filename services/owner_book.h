// OwnerBook: the records each owner holds (rooms a player hosts, allocations a player
// owns), for caps per owner. The store stays the truth: an id whose record is gone, or
// no longer the owner's, is dropped whenever it is looked at.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace boleia::services {

class OwnerBook {
public:
    // Whether owner still holds the record id; may read the store.
    using StillHeld = std::function<bool(const std::string& owner, const std::string& id)>;
    explicit OwnerBook(StillHeld stillHeld) : stillHeld_(std::move(stillHeld)) {}

    // Books id for owner unless the owner already holds `cap` records; false then.
    // Cost: one StillHeld per record the owner holds, and now and then one per record
    // booked by anybody (so owners who never come back are forgotten).
    bool Book(const std::string& owner, const std::string& id, size_t cap);
    void Forget(const std::string& owner, const std::string& id);

private:
    void PruneEveryone();

    StillHeld stillHeld_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::vector<std::string>> byOwner_;
    size_t booked_ = 0;
    size_t pruneAbove_ = 4096;
};

}  // namespace boleia::services

// Event<Args...>: a class-wide event ("OnSaldoAlterado") that components subscribe to and
// must unsubscribe from when they go away. Subscribers are keyed by owner.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/fields.h"

namespace boleia {

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    // Returns an id; a second subscription of the same owner and slot replaces the first,
    // as `-=` then `+=` of the same method would.
    uint64_t Subscribe(const void* owner, Handler handler, int slot = 0) {
        Unsubscribe(owner, slot);
        subscribers_.push_back({owner, slot, ++nextId_, std::move(handler)});
        return nextId_;
    }
    void Unsubscribe(const void* owner, int slot = 0) {
        std::erase_if(subscribers_,
                      [&](const Subscriber& s) { return s.owner == owner && s.slot == slot; });
    }
    void UnsubscribeAll(const void* owner) {
        std::erase_if(subscribers_, [&](const Subscriber& s) { return s.owner == owner; });
    }
    bool HasSubscribers() const { return !subscribers_.empty(); }
    size_t SubscriberCount() const { return subscribers_.size(); }

    // Calls every handler subscribed when the call began; one that unsubscribes meanwhile
    // is skipped.
    void Invoke(Args... args) {
        if (subscribers_.empty()) return;
        std::vector<uint64_t> ids;
        ids.reserve(subscribers_.size());
        for (auto& s : subscribers_) ids.push_back(s.id);
        for (uint64_t id : ids) {
            auto it = std::find_if(subscribers_.begin(), subscribers_.end(),
                                   [&](const Subscriber& s) { return s.id == id; });
            if (it == subscribers_.end()) continue;
            Handler handler = it->handler;  // the handler may unsubscribe itself
            handler(args...);
        }
    }
    void Clear() { subscribers_.clear(); }
    BOLEIA_RECORD(SubscriberCount())

private:
    struct Subscriber {
        const void* owner;
        int slot;
        uint64_t id;
        Handler handler;
    };
    std::vector<Subscriber> subscribers_;
    uint64_t nextId_ = 0;
};

}  // namespace boleia
